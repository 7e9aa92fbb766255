/*
 * Works out each rectangle on demand from the element's own fields and the rect above it: nothing
 * is cached, and rect() climbs until a parent has no RectTransform. Positions are stored in the
 * Transform, so they must be corrected when a rect changes. The setters for anchors, pivot and
 * size therefore run through Alter, which compares the rect before and after and sends
 * ResolveChildren down the tree. SetAnchoredPosition writes only the Transform, because moving an
 * element changes no rect.
 */
#include "platform/ui/rect_transform.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/transform.h"

namespace platform {

RectTransform* RectTransform::Of(GameObject* object) {
  if (!object) return nullptr;
  if (auto* r = object->GetComponent<RectTransform>()) return r;
  auto* added = object->AddComponent<RectTransform>();
  // Elements already below were laid out with no rectangle above them, as if in an empty
  // rect at the origin; they now hang in this one.
  added->ResolveChildren(Rect{}, added->rect());
  return added;
}

RectTransform* RectTransform::parentRect() const {
  Transform* parent = transform()->parent();
  return parent ? parent->gameObject()->GetComponent<RectTransform>() : nullptr;
}

namespace {
Vector2 Mix(Vector2 a, Vector2 b, Vector2 t) { return a + (b - a) * t; }
}  // namespace

// Uses only the parent's size, as the result is relative to the element's own pivot. In an 800 x
// 600 parent, anchors (0, 0) and (1, 1), sizeDelta (-20, -20) and a centred pivot give a size of
// 780 x 580 with its corner at (-390, -290).
Rect RectTransform::RectIn(const Rect& parent) const {
  Vector2 size = sizeDelta_ + parent.size() * (anchorMax_ - anchorMin_);
  Vector2 corner = -pivot_ * size;
  return {corner.x, corner.y, size.x, size.y};
}

Vector2 RectTransform::ReferenceIn(const Rect& parent) const {
  return parent.min() + parent.size() * Mix(anchorMin_, anchorMax_, pivot_);
}

Rect RectTransform::rect() const {
  RectTransform* p = parentRect();
  return RectIn(p ? p->rect() : Rect{});
}

// Moving two equal anchors together changes no size, so the rects match and the elements below are
// left alone.
template <class Change>
void RectTransform::Alter(Change change) {
  Rect before = rect();
  change();
  Rect after = rect();
  if (after != before) ResolveChildren(before, after);
}

// Takes both rects as arguments because the old one can no longer be computed once the fields have
// changed. If a centred parent widens from 800 to 1000, a child anchored at its right edge has its
// reference move from x 400 to 500, so its position shifts by 100.
void RectTransform::ResolveChildren(const Rect& before, const Rect& after) const {
  for (Transform* t : transform()->children()) {
    RectTransform* child = t->gameObject()->GetComponent<RectTransform>();
    if (!child) continue;  // a plain object keeps its place; nothing below it is anchored here
    Vector2 shift = child->ReferenceIn(after) - child->ReferenceIn(before);
    if (shift != Vector2(0.0f)) {
      Vector3 local = t->localPosition();
      t->SetLocalPosition({local.x + shift.x, local.y + shift.y, local.z});
    }
    Rect childBefore = child->RectIn(before);
    Rect childAfter = child->RectIn(after);
    // Fixed-size children stop the walk: their own children are laid out in an unchanged rect.
    if (childAfter != childBefore) child->ResolveChildren(childBefore, childAfter);
  }
}

void RectTransform::SetAnchorMin(Vector2 a) {
  Alter([&] { anchorMin_ = a; });
}

void RectTransform::SetAnchorMax(Vector2 a) {
  Alter([&] { anchorMax_ = a; });
}

void RectTransform::SetAnchors(Vector2 a) {
  Alter([&] { anchorMin_ = anchorMax_ = a; });
}

void RectTransform::SetPivot(Vector2 p) {
  Alter([&] { pivot_ = p; });
}

void RectTransform::SetSizeDelta(Vector2 s) {
  Alter([&] { sizeDelta_ = s; });
}

void RectTransform::SetSize(Vector2 size) {
  Vector2 stretch{0.0f};
  // With a parent 800 wide and anchors 0 and 1, asking for 300 stores a sizeDelta of -500, which
  // rect() adds back to 800.
  if (RectTransform* p = parentRect()) stretch = p->rect().size() * (anchorMax_ - anchorMin_);
  SetSizeDelta(size - stretch);
}

// With no rectangle above, the reference is the origin, the same point ReferenceIn gives for an
// empty rect; Of relies on this when it inserts a rectangle above existing elements.
Vector2 RectTransform::anchoredPosition() const {
  Vector3 local = transform()->localPosition();
  Vector2 reference{0.0f};
  if (RectTransform* p = parentRect()) reference = ReferenceIn(p->rect());
  return Vector2(local.x, local.y) - reference;
}

void RectTransform::SetAnchoredPosition(Vector2 position) {
  Vector2 reference{0.0f};
  if (RectTransform* p = parentRect()) reference = ReferenceIn(p->rect());
  Vector3 local = transform()->localPosition();
  Vector2 xy = reference + position;
  transform()->SetLocalPosition({xy.x, xy.y, local.z});
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
  Rect r = rect();
  const Transform* t = transform();
  return {
      t->TransformPoint({r.xMin(), r.yMin(), 0.0f}), t->TransformPoint({r.xMin(), r.yMax(), 0.0f}),
      t->TransformPoint({r.xMax(), r.yMax(), 0.0f}), t->TransformPoint({r.xMax(), r.yMin(), 0.0f})};
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect,
                                                              Vector2 screenPoint,
                                                              const Camera* /*camera*/,
                                                              Vector2& local) {
  const Transform* t = rect.transform();
  Vector3 scale = t->lossyScale();
  constexpr float kMinScale = 1e-6f;
  // A flattened axis has no inverse, so this test comes before the mapping; `local` is written
  // only once every check has passed.
  if (std::fabs(scale.x) < kMinScale || std::fabs(scale.y) < kMinScale) return false;
  Vector3 p = t->InverseTransformPoint({screenPoint.x, screenPoint.y, t->position().z});
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  local = {p.x, p.y};
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect,
                                                        Vector2 screenPoint, const Camera* camera) {
  Vector2 local;
  return ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local) &&
         rect.rect().Contains(local);
}

}  // namespace platform
