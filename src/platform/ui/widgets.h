// Controls: buttons, sliders and scroll bars. Each is a component beside a Graphic (its target
// graphic, which takes the touches) on an interface object.
#pragma once

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/ui/event_system.h"

namespace platform {

class Graphic;
class RectTransform;

// A control that can be made inert. A non-interactable control still takes the touches that
// land on it (nothing below it reacts) but does nothing with them.
class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
 public:
  bool interactable() const { return interactable_; }
  void SetInteractable(bool on) { interactable_ = on; }
  // Enabled, on an active object, and interactable.
  bool IsInteractable() const;
  // The graphic that shows the control (the image of its object by default).
  Graphic* targetGraphic() const;
  void SetTargetGraphic(Graphic* g) { targetGraphic_ = g; }
  // A finger is down on the control.
  bool isPressed() const { return pressed_; }

  void OnPointerDown(PointerEventData& data) override;
  void OnPointerUp(PointerEventData& data) override;

 private:
  bool interactable_ = true;
  bool pressed_ = false;
  Ref<Graphic> targetGraphic_;
};

// Clicks when a finger that pressed it comes up over it.
class Button : public Selectable, public IPointerClickHandler {
 public:
  // Called on each click of an interactable button.
  Event<> onClick;
  void OnPointerClick(PointerEventData& data) override;
};

enum class SliderDirection { kLeftToRight, kRightToLeft, kBottomToTop, kTopToBottom };

// Picks a value between minValue and maxValue from where the finger is along its rectangle;
// drags follow from the first pixel.
class Slider : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
 public:
  // Called with the new value whenever it changes (not by SetValueWithoutNotify).
  Event<float> onValueChanged;

  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  // The value is kept inside the new range (and notified when that moves it).
  void SetMinValue(float v);
  void SetMaxValue(float v);
  // Whole numbers only: values are rounded to the nearest integer.
  bool wholeNumbers() const { return whole_; }
  void SetWholeNumbers(bool on);
  SliderDirection direction() const { return direction_; }
  void SetDirection(SliderDirection d) { direction_ = d; }
  float value() const { return value_; }
  // Clamped to the range (and rounded with wholeNumbers); not-a-number is refused with a log
  // line.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  // 0..1 across the range (0 when the range is empty).
  float normalizedValue() const;
  void SetNormalizedValue(float v);

  void OnPointerDown(PointerEventData& data) override;
  void OnInitializePotentialDrag(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;

 private:
  void Set(float v, bool notify);
  void SetFromPointer(const PointerEventData& data);

  float min_ = 0.0f, max_ = 1.0f, value_ = 0.0f;
  bool whole_ = false;
  SliderDirection direction_ = SliderDirection::kLeftToRight;
};

// A scroll position 0..1 with a handle of relative size 0..1; drags move the value along its
// rectangle.
class Scrollbar : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
 public:
  Event<float> onValueChanged;

  float value() const { return value_; }
  // Clamped to 0..1; not-a-number is refused with a log line.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float size() const { return size_; }
  void SetSize(float s);
  SliderDirection direction() const { return direction_; }
  void SetDirection(SliderDirection d) { direction_ = d; }

  void OnPointerDown(PointerEventData& data) override;
  void OnInitializePotentialDrag(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;

 private:
  void Set(float v, bool notify);
  void SetFromPointer(const PointerEventData& data);

  float value_ = 0.0f, size_ = 0.2f;
  SliderDirection direction_ = SliderDirection::kLeftToRight;
};

// Fraction 0..1 of where a screen point lies along a rectangle in a direction; false when the
// point cannot be mapped into it.
bool PointerFraction(const RectTransform& rect, const PointerEventData& data,
                     SliderDirection direction, float& fraction);

}  // namespace platform
