/*
 * Keeps root canvases fitted to the view and holds small setters and lookups for the graphics
 * drawn under them. Constructors and destructors maintain a shared registry, which
 * ForceUpdateCanvases walks to lay out the canvases that are alive and attached. Layout scales by
 * scaleFactor, so a new reference resolution, match value or scaler switch takes effect only at
 * the next layout.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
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
namespace {

std::vector<Canvas*>& Registry() {
  static std::vector<Canvas*> canvases;
  return canvases;
}

}  // namespace

Canvas::Canvas() { Registry().push_back(this); }
Canvas::~Canvas() { std::erase(Registry(), this); }

const std::vector<Canvas*>& Canvas::all() { return Registry(); }

Camera* Canvas::eventCamera() const {
  return renderMode_ == RenderMode::kScreenSpaceCamera ? worldCamera_.get() : nullptr;
}

void Canvas::SetReferenceResolution(Vector2 pixels) {
  bool none = pixels.x == 0.0f && pixels.y == 0.0f;
  // The test is negated so that NaN, which fails a > comparison, is refused too, along with mixed
  // pairs such as 800 x 0.
  if (!none && !(pixels.x > 0.0f && pixels.y > 0.0f)) {
    log::Error("Canvas '{}': reference resolution {} x {} must be positive or 0 x 0; kept",
               OwnerName(this), pixels.x, pixels.y);
    return;
  }
  referenceResolution_ = pixels;
}

float Canvas::scaleFactor() const {
  if (!scalerEnabled_ || referenceResolution_.x <= 0.0f || referenceResolution_.y <= 0.0f) {
    return 1.0f;
  }
  // Blends the width and height ratios on a log scale, so halving one and doubling the other
  // cancels out at a match of 0.5.
  float w = std::log2(static_cast<float>(ViewSize::width()) / referenceResolution_.x);
  float h = std::log2(static_cast<float>(ViewSize::height()) / referenceResolution_.y);
  // With a reference of 800 x 600 and a view of 1600 x 600, w is 1 and h is 0: a match of 0 gives
  // 2, 1 gives 1 and 0.5 gives about 1.41.
  return std::pow(2.0f, w + (h - w) * match_);
}

bool Canvas::isRootCanvas() const {
  Transform* parent = transform()->parent();
  return !parent || !parent->gameObject()->GetComponentInParent<Canvas>();
}

// Keeps overwriting the result on the way up, so the last canvas met, the highest one, wins even
// across objects without a canvas.
Canvas* Canvas::rootCanvas() const {
  const Canvas* top = this;
  for (Transform* t = transform()->parent(); t; t = t->parent()) {
    if (auto* c = t->gameObject()->GetComponent<Canvas>()) top = c;
  }
  return const_cast<Canvas*>(top);
}

void Canvas::Awake() { Layout(); }

void Canvas::Layout() {
  RectTransform* rt = RectTransform::Of(gameObject());
  if (!isRootCanvas()) return;
  float scale = scaleFactor();
  float w = static_cast<float>(ViewSize::width());
  float h = static_cast<float>(ViewSize::height());
  rt->SetAnchors({0.5f, 0.5f});
  rt->SetPivot({0.5f, 0.5f});
  // The size is divided by the scale that is applied below, so the two cancel: a view 1600 wide at
  // scale 2 gets 800 layout units, which cover 1600 pixels.
  rt->SetSizeDelta({w / scale, h / scale});
  Transform* t = transform();
  t->SetLocalScale({scale, scale, scale});
  t->SetLocalRotation(quat::kIdentity);
  t->SetLocalPosition({w * 0.5f, h * 0.5f, 0.0f});
}

void Canvas::ForceUpdateCanvases() {
  for (Canvas* c : Registry()) {
    if (c->IsAlive() && c->gameObject()) c->Layout();
  }
}

// ---------------------------------------------------------------- graphics

Canvas* Graphic::canvas() const { return gameObject()->GetComponentInParent<Canvas>(); }

bool Graphic::isDrawn() const { return enabled() && gameObject()->activeInHierarchy(); }

const std::string& Image::spriteName() const {
  static const std::string kNone;
  return sprite_ ? sprite_->name : kNone;
}

void Image::SetFillAmount(float amount) {
  // NaN becomes 0 first, since comparisons cannot bring it into range.
  fillAmount_ = std::isnan(amount) ? 0.0f : mathf::Clamp01(amount);
}

void Image::SetNativeSize() {
  if (sprite_) rectTransform()->SetSize(sprite_->size);
}

void RawImage::SetNativeSize() {
  if (texture_) {
    rectTransform()->SetSize(
        {static_cast<float>(texture_->width), static_cast<float>(texture_->height)});
  }
}

void Text::SetFontSize(int size) {
  if (size < 1) {
    log::Error("Text '{}': font size {} is below 1; 1 is used", OwnerName(this), size);
    size = 1;
  }
  fontSize_ = size;
}

}  // namespace platform
