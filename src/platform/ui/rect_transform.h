// Layout rectangles of interface elements, in screen pixels.
//
// An element's object keeps its position in its Transform as usual; RectTransform adds the
// rectangle around it: a size, a pivot (the point of the rectangle the position names, 0..1 on
// each axis, (0.5, 0.5) the centre, (1, 0) the bottom-right corner) and anchors in the parent's
// rectangle. Under a canvas, world x and y are screen pixels (origin bottom-left, y up), so an
// element's transform position() is where its pivot is on the screen.
//
// anchoredPosition is the pivot's offset from the anchor point: the point of the parent's
// rectangle at anchorMin..anchorMax interpolated by the pivot (with both anchors equal, simply
// that point). With anchors apart, the rectangle also stretches with the parent: its size is
// sizeDelta + parent size × (anchorMax − anchorMin).
//
// Anchored positions and stretched sizes hold whatever the parent's size: when a rectangle's
// own rect changes (its size, its pivot, its anchors while stretched, or its parent's rect,
// as when the screen canvas follows a new screen size), every element below it is moved to
// keep its anchored position against the new rect, and stretched ones are resized with it.
// The work is done at the change and only for the elements it reaches; an unchanged rect
// costs nothing.
#pragma once

#include <array>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace platform {

class Camera;

struct Rect {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  Vector2 min() const { return {x, y}; }
  Vector2 size() const { return {width, height}; }
  Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // Edges included.
  bool Contains(Vector2 p) const { return p.x >= x && p.x <= xMax() && p.y >= y && p.y <= yMax(); }
  bool operator==(const Rect&) const = default;
};

class RectTransform : public Component {
 public:
  // The object's RectTransform, added when it has none (the elements already below it are then
  // laid out in its rectangle). Null for a null object.
  static RectTransform* Of(GameObject* object);

  Vector2 anchorMin() const { return anchorMin_; }
  Vector2 anchorMax() const { return anchorMax_; }
  // Anchors keep the element's position (its anchored position changes with them); set the
  // anchored position after them.
  void SetAnchorMin(Vector2 a);
  void SetAnchorMax(Vector2 a);
  // Both anchors at one point of the parent's rectangle.
  void SetAnchors(Vector2 a);
  Vector2 pivot() const { return pivot_; }
  // Moves the rectangle around the unchanged position.
  void SetPivot(Vector2 p);
  // Size minus the stretch from the anchors (with equal anchors: the size), pixels.
  Vector2 sizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(Vector2 s);
  // Sets the size the rectangle ends up with, whatever its anchors.
  void SetSize(Vector2 size);

  Vector2 anchoredPosition() const;
  void SetAnchoredPosition(Vector2 p);

  // The rectangle in the element's own coordinates: its corner at (−pivot × size) and its size.
  Rect rect() const;
  // The four corners in world (screen) coordinates: bottom-left, top-left, top-right,
  // bottom-right.
  std::array<Vector3, 4> GetWorldCorners() const;
  // The parent's RectTransform, or null at the top of a layout.
  RectTransform* parentRect() const;

 private:
  // Runs `change` on this rectangle's fields and, when its rect came out different, moves and
  // resizes the elements below it to match.
  template <class Change>
  void Alter(Change change);
  // Re-resolves the children against this rectangle's rect, which went from `before` to
  // `after`.
  void ResolveChildren(const Rect& before, const Rect& after) const;
  // This rectangle's rect and anchor reference point (the point its anchored position is
  // measured from) in a parent whose rect is `parent`.
  Rect RectIn(const Rect& parent) const;
  Vector2 ReferenceIn(const Rect& parent) const;

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 sizeDelta_{100.0f, 100.0f};
};

class RectTransformUtility {
 public:
  // The screen point in the rectangle's own coordinates (the plane of the rectangle; origin at
  // the pivot). False, leaving `local` alone, when the element is scaled to nothing on an axis
  // and no point maps into it. Screen-space canvases are laid out in pixels, so the camera of
  // the event (null for an overlay canvas) does not change the mapping; it is taken so callers
  // can pass what the event carries.
  static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                 const Camera* camera, Vector2& local);
  // True when the screen point lies inside the rectangle (edges included).
  static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                           const Camera* camera = nullptr);
};

}  // namespace platform
