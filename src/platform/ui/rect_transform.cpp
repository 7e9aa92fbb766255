#include "platform/ui/rect_transform.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/transform.h"

namespace platform {

RectTransform* RectTransform::Of(GameObject* object) {
  if (!object) return nullptr;
  if (auto* r = object->GetComponent<RectTransform>()) return r;
  return object->AddComponent<RectTransform>();
}

RectTransform* RectTransform::parentRect() const {
  Transform* parent = transform()->parent();
  return parent ? parent->gameObject()->GetComponent<RectTransform>() : nullptr;
}

namespace {
Vector2 Mix(Vector2 a, Vector2 b, Vector2 t) { return a + (b - a) * t; }
}  // namespace

Rect RectTransform::rect() const {
  Vector2 size = sizeDelta_;
  if (RectTransform* p = parentRect()) size += p->rect().size() * (anchorMax_ - anchorMin_);
  Vector2 corner = -pivot_ * size;
  return {corner.x, corner.y, size.x, size.y};
}

void RectTransform::SetSize(Vector2 size) {
  Vector2 stretch{0.0f};
  if (RectTransform* p = parentRect()) stretch = p->rect().size() * (anchorMax_ - anchorMin_);
  sizeDelta_ = size - stretch;
}

Vector2 RectTransform::anchoredPosition() const {
  Vector3 local = transform()->localPosition();
  Vector2 reference{0.0f};
  if (RectTransform* p = parentRect()) {
    Rect pr = p->rect();
    reference = pr.min() + pr.size() * Mix(anchorMin_, anchorMax_, pivot_);
  }
  return Vector2(local.x, local.y) - reference;
}

void RectTransform::SetAnchoredPosition(Vector2 position) {
  Vector2 reference{0.0f};
  if (RectTransform* p = parentRect()) {
    Rect pr = p->rect();
    reference = pr.min() + pr.size() * Mix(anchorMin_, anchorMax_, pivot_);
  }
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
