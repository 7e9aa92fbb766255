// Interface elements that draw: images, raw pictures and labels. Each sits on an object with a
// RectTransform (added when missing) under a Canvas. Headless they are state the tests read;
// the front end draws them.
#pragma once

#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/ui/rect_transform.h"

namespace platform {

class Canvas;

// A picture element of the interface: a name, a native size in pixels and a colour (assets are
// drawn from these).
struct Sprite {
  std::string name;
  Vector2 size{0.0f};
  Color color;
};

// A whole picture (a downloaded banner, a rendered view): a name and a size in pixels.
struct Texture2D {
  std::string name;
  int width = 0;
  int height = 0;
};

class Graphic : public Component {
 public:
  // Tint and opacity (alpha 0 transparent .. 1 opaque).
  const Color& color() const { return color_; }
  void SetColor(const Color& c) { color_ = c; }
  void SetAlpha(float alpha) { color_.a = alpha; }
  // Whether the element takes touches (and blocks them from what lies below). Default on.
  bool raycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool on) { raycastTarget_ = on; }

  RectTransform* rectTransform() const { return RectTransform::Of(gameObject()); }
  // The nearest canvas above, or null when the element is not under one.
  Canvas* canvas() const;
  // Enabled on an active object.
  bool isDrawn() const;

 private:
  Color color_;
  bool raycastTarget_ = true;
};

enum class ImageType { kSimple, kSliced, kTiled, kFilled };

class Image : public Graphic {
 public:
  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Sprite> sprite) { sprite_ = std::move(sprite); }
  const std::string& spriteName() const;
  ImageType type() const { return type_; }
  void SetType(ImageType type) { type_ = type; }
  // Shown part of a filled image, 0..1 (clamped; not-a-number counts as 0).
  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float amount);
  bool preserveAspect() const { return preserveAspect_; }
  void SetPreserveAspect(bool on) { preserveAspect_ = on; }
  // Sizes the rectangle to the sprite's native size; without a sprite nothing changes.
  void SetNativeSize();

 private:
  std::shared_ptr<Sprite> sprite_;
  ImageType type_ = ImageType::kSimple;
  float fillAmount_ = 1.0f;
  bool preserveAspect_ = false;
};

class RawImage : public Graphic {
 public:
  const std::shared_ptr<Texture2D>& texture() const { return texture_; }
  void SetTexture(std::shared_ptr<Texture2D> texture) { texture_ = std::move(texture); }
  // Sizes the rectangle to the picture's pixel size; without a picture nothing changes.
  void SetNativeSize();

 private:
  std::shared_ptr<Texture2D> texture_;
};

enum class TextAnchor {
  kUpperLeft,
  kUpperCenter,
  kUpperRight,
  kMiddleLeft,
  kMiddleCenter,
  kMiddleRight,
  kLowerLeft,
  kLowerCenter,
  kLowerRight
};

class Text : public Graphic {
 public:
  const std::string& text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  // Points, at least 1.
  int fontSize() const { return fontSize_; }
  void SetFontSize(int size);
  TextAnchor alignment() const { return alignment_; }
  void SetAlignment(TextAnchor a) { alignment_ = a; }

 private:
  std::string text_;
  int fontSize_ = 14;
  TextAnchor alignment_ = TextAnchor::kUpperLeft;
};

}  // namespace platform
