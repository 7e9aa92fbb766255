/*
 * Turns pointer events into presses, clicks and values. For sliders and scroll bars, a press or
 * drag goes through PointerFraction to a 0..1 fraction, and then to Set, the one place that
 * limits, stores and announces a value. Slider maps the fraction onto its range first, while
 * Scrollbar uses it as the value. Interactability is checked at each event, so a control disabled
 * during a drag stops following the finger.
 */
#include "platform/ui/widgets.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace platform {
namespace {
// The object's name, for log lines.
std::string OwnerName(const Component* c) {
  return c->gameObject() ? c->gameObject()->name() : std::string("?");
}
}  // namespace

bool Selectable::IsInteractable() const { return interactable_ && isActiveAndEnabled(); }

// The fallback is looked up on each call and not stored, so it follows graphics added or removed
// later.
Graphic* Selectable::targetGraphic() const {
  if (Graphic* g = targetGraphic_.get()) return g;
  return GetComponent<Graphic>();
}

// A press on an inert control is not recorded, and enabling it under the same finger does not make
// it pressed.
void Selectable::OnPointerDown(PointerEventData&) { pressed_ = IsInteractable(); }
void Selectable::OnPointerUp(PointerEventData&) { pressed_ = false; }

void Button::OnPointerClick(PointerEventData&) {
  if (IsInteractable()) onClick.Invoke();
}

// Measures from the rectangle's low edge, then flips for the two reversed directions. In a
// rectangle 200 wide with a centred pivot, local x 50 gives (50 + 100) / 200 = 0.75, or 0.25 from
// right to left. Points beyond the ends count as 0 or 1, and `fraction` is untouched on failure.
bool PointerFraction(const RectTransform& rect, const PointerEventData& data,
                     SliderDirection direction, float& fraction) {
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(
          rect, data.position, data.pressEventCamera.get(), local)) {
    return false;
  }
  Rect r = rect.rect();
  bool horizontal =
      direction == SliderDirection::kLeftToRight || direction == SliderDirection::kRightToLeft;
  float extent = horizontal ? r.width : r.height;
  if (extent <= 0.0f) return false;
  float f = horizontal ? (local.x - r.xMin()) / extent : (local.y - r.yMin()) / extent;
  f = mathf::Clamp01(f);
  if (direction == SliderDirection::kRightToLeft || direction == SliderDirection::kTopToBottom) {
    f = 1.0f - f;
  }
  fraction = f;
  return true;
}

// ---------------------------------------------------------------- Slider

void Slider::SetMinValue(float v) {
  if (std::isnan(v)) {
    log::Error("Slider '{}': minimum is not a number; kept {}", OwnerName(this), min_);
    return;
  }
  min_ = v;
  // Passing the old value through Set again applies the new limit: with value 0.8, lowering the
  // maximum to 0.5 stores 0.5 and notifies.
  Set(value_, true);
}

void Slider::SetMaxValue(float v) {
  if (std::isnan(v)) {
    log::Error("Slider '{}': maximum is not a number; kept {}", OwnerName(this), max_);
    return;
  }
  max_ = v;
  Set(value_, true);
}

void Slider::SetWholeNumbers(bool on) {
  whole_ = on;
  Set(value_, true);
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::Set(float v, bool notify) {
  if (std::isnan(v)) {
    log::Error("Slider '{}': value is not a number; kept {}", OwnerName(this), value_);
    return;
  }
  // The minimum may be above the maximum, so the two are sorted before clamping.
  float lo = std::min(min_, max_), hi = std::max(min_, max_);
  v = mathf::Clamp(v, lo, hi);
  if (whole_) v = static_cast<float>(mathf::RoundToInt(v));  // half to even
  if (v == value_) return;
  // Stored before the event, so listeners read the new value; one that sets the same value again
  // stops at the equality test instead of looping.
  value_ = v;
  if (notify) onValueChanged.Invoke(value_);
}

float Slider::normalizedValue() const {
  // Equal ends leave no length to divide by.
  if (min_ == max_) return 0.0f;
  return mathf::InverseLerp(min_, max_, value_);
}

void Slider::SetNormalizedValue(float v) { SetValue(mathf::Lerp(min_, max_, v)); }

void Slider::SetFromPointer(const PointerEventData& data) {
  float f;
  if (PointerFraction(*RectTransform::Of(gameObject()), data, direction_, f)) SetNormalizedValue(f);
}

void Slider::OnPointerDown(PointerEventData& data) {
  Selectable::OnPointerDown(data);
  if (IsInteractable()) SetFromPointer(data);
}

void Slider::OnInitializePotentialDrag(PointerEventData& data) { data.useDragThreshold = false; }

void Slider::OnDrag(PointerEventData& data) {
  if (IsInteractable()) SetFromPointer(data);
}

// ---------------------------------------------------------------- Scrollbar

void Scrollbar::SetValue(float v) { Set(v, true); }
void Scrollbar::SetValueWithoutNotify(float v) { Set(v, false); }

void Scrollbar::Set(float v, bool notify) {
  if (std::isnan(v)) {
    log::Error("Scrollbar '{}': value is not a number; kept {}", OwnerName(this), value_);
    return;
  }
  v = mathf::Clamp01(v);
  if (v == value_) return;
  value_ = v;
  if (notify) onValueChanged.Invoke(value_);
}

// Unlike the value, a not-a-number size is replaced by 0, and no event is raised.
void Scrollbar::SetSize(float s) { size_ = std::isnan(s) ? 0.0f : mathf::Clamp01(s); }

void Scrollbar::SetFromPointer(const PointerEventData& data) {
  float f;
  if (PointerFraction(*RectTransform::Of(gameObject()), data, direction_, f)) SetValue(f);
}

void Scrollbar::OnPointerDown(PointerEventData& data) {
  Selectable::OnPointerDown(data);
  if (IsInteractable()) SetFromPointer(data);
}

void Scrollbar::OnInitializePotentialDrag(PointerEventData& data) { data.useDragThreshold = false; }

void Scrollbar::OnDrag(PointerEventData& data) {
  if (IsInteractable()) SetFromPointer(data);
}

}  // namespace platform
