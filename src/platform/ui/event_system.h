// Routing of touches and the pointer to interface elements.
//
// Each frame (in its Update) the current EventSystem takes every touch of the input list (or,
// with no touches, the primary mouse button) and:
//   - on a press, finds the topmost element under the point that takes touches (see canvas.h
//     for what is on top; elements with raycastTarget off, disabled, on inactive objects, or
//     under a canvas whose ray caster is off are passed through). From that element it walks
//     up the hierarchy to the first object with a press handler (or, failing that, a click
//     handler): that object is pressed. The first object with a drag handler receives the drags.
//   - while the finger is down, sends drags to the drag receiver once the finger has moved
//     pixelDragThreshold pixels from where it went down (unless the receiver asks for no
//     threshold), wherever the finger goes. When the press and drag receivers differ, the drag
//     takes the touch over: the pressed object gets its release at once and no click.
//   - on release, sends the release to the pressed object wherever the finger is, and a click
//     when the finger comes up over the same object it pressed. A cancelled touch releases but
//     never clicks.
// Every event carries the finger id, the position, the motion and the camera of the canvas that
// was pressed (null for an overlay canvas).
#pragma once

#include <map>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace platform {

class Camera;
class Canvas;
class Graphic;

struct RaycastResult {
  Ref<GameObject> gameObject;
  Ref<Graphic> graphic;
  Vector2 screenPosition{0.0f};
  // Place in the drawing order (larger is on top).
  int depth = 0;
  bool isValid() const { return static_cast<bool>(gameObject); }
};

enum class PointerButton { kLeft, kRight, kMiddle };

struct PointerEventData {
  int pointerId = -1;  // finger id, or -1 for the mouse
  PointerButton button = PointerButton::kLeft;
  Vector2 position{0.0f};  // pixels
  Vector2 delta{0.0f};     // pixels moved since the last frame
  Vector2 pressPosition{0.0f};
  Ref<Camera> pressEventCamera;     // camera of the pressed canvas; empty for overlay canvases
  Ref<GameObject> pointerPress;     // the object that took the press
  Ref<GameObject> rawPointerPress;  // the element under the finger at the press
  Ref<GameObject> pointerDrag;      // the object receiving drags
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
  bool dragging = false;
  bool eligibleForClick = false;
  bool useDragThreshold = true;
  int clickCount = 0;
};

// Handlers: components implement the ones they want (as well as deriving from Component).
class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& data) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& data) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& data) = 0;
};
// Called at the press on the drag receiver; set data.useDragThreshold = false to get drags
// from the first pixel (sticks, sliders).
class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& data) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& data) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& data) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& data) = 0;
};

// Binds press, release, click and drag events of its object to handlers (the scene editor's
// event trigger). Like any drag handler it receives the drags that start on its object.
class EventTrigger : public Component,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
 public:
  Event<const PointerEventData&> onPointerDown;
  Event<const PointerEventData&> onPointerUp;
  Event<const PointerEventData&> onPointerClick;
  Event<const PointerEventData&> onBeginDrag;
  Event<const PointerEventData&> onDrag;
  Event<const PointerEventData&> onEndDrag;

  void OnPointerDown(PointerEventData& d) override { onPointerDown.Invoke(d); }
  void OnPointerUp(PointerEventData& d) override { onPointerUp.Invoke(d); }
  void OnPointerClick(PointerEventData& d) override { onPointerClick.Invoke(d); }
  void OnBeginDrag(PointerEventData& d) override { onBeginDrag.Invoke(d); }
  void OnDrag(PointerEventData& d) override { onDrag.Invoke(d); }
  void OnEndDrag(PointerEventData& d) override { onEndDrag.Invoke(d); }
};

class EventSystem : public Component {
 public:
  EventSystem();
  ~EventSystem() override;

  // The first enabled event system on an active object; null when none. Only it routes input.
  static EventSystem* current();

  // Every element under the screen point that takes touches, topmost first. Works with or
  // without an event system (the look rules ask what lies under a finger).
  static std::vector<RaycastResult> RaycastAll(Vector2 screenPoint);
  // Where a finger meets the element `go` (or one of its children) and not another element
  // drawn over it: its centre when that is free, else the first free point of an 8 x 8 grid
  // over its rectangle. False when it has no rectangle, is scaled to nothing or is covered.
  static bool TouchPointOf(GameObject& go, Vector2& point);
  // True when a finger (or, for -1, the mouse) is down on an element.
  bool IsPointerOverGameObject(int pointerId = -1) const;

  // Pixels a finger must move from its press before drags start. Default 10.
  int pixelDragThreshold = 10;

 protected:
  void Awake() override;
  void Update() override;
  void OnDisable() override;

 private:
  struct Pointer {
    PointerEventData data;
    bool down = false;
  };
  void Press(PointerEventData& data, Vector2 position);
  void Drag(PointerEventData& data, Vector2 position, Vector2 delta);
  void Release(PointerEventData& data, Vector2 position, bool cancelled);
  void Route();
  void ProcessMouse();

  void LetGoOfAll();

  std::map<int, Pointer> pointers_;
  bool updating_ = false;
  bool letGoPending_ = false;  // switched off by a handler during Update
};

}  // namespace platform
