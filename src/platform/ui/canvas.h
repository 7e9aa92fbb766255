// The root of an interface layout. A canvas on a root object covers the view: it places its
// object at the view's centre with the view's size (divided by its scale factor), so elements
// under it are laid out in screen pixels. A canvas below another one is a sub-canvas: it keeps
// its own layout and can switch its part of the interface off or out of hit testing.
//
// Drawing order, which decides what is on top for touches: root canvases by sortingOrder, then
// by creation (a later canvas draws over an earlier one); inside a canvas, depth first in
// hierarchy order, so a child draws over its parent and a later sibling over an earlier one.
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/render/camera.h"

namespace platform {



enum class RenderMode { kScreenSpaceOverlay, kScreenSpaceCamera };

class Canvas : public Component {
 public:
  Canvas();
  ~Canvas() override;

  RenderMode renderMode() const { return renderMode_; }
  void SetRenderMode(RenderMode mode) { renderMode_ = mode; }
  // The camera of a kScreenSpaceCamera canvas: events that press its elements carry it.
  Camera* worldCamera() const { return worldCamera_.get(); }
  void SetWorldCamera(Camera* camera) { worldCamera_ = camera; }
  // The camera events on this canvas report: null for an overlay canvas.
  Camera* eventCamera() const;
  int sortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order) { sortingOrder_ = order; }

  // The input ray caster: off, touches pass through this canvas's elements.
  bool raycasterEnabled() const { return raycasterEnabled_; }
  void SetRaycasterEnabled(bool on) { raycasterEnabled_ = on; }
  // The scaler: on, a root canvas with a reference resolution scales its layout to the view
  // (by width, by height or between, per matchWidthOrHeight 0..1); off, one layout pixel is one
  // screen pixel.
  bool scalerEnabled() const { return scalerEnabled_; }
  void SetScalerEnabled(bool on) { scalerEnabled_ = on; }
  Vector2 referenceResolution() const { return referenceResolution_; }
  // Both sides above 0, or (0, 0) for none.
  void SetReferenceResolution(Vector2 pixels);
  float matchWidthOrHeight() const { return match_; }
  void SetMatchWidthOrHeight(float match) { match_ = mathf::Clamp01(match); }
  // Screen pixels per layout pixel of a root canvas.
  float scaleFactor() const;

  bool isRootCanvas() const;
  // The top canvas above (or this one).
  Canvas* rootCanvas() const;

  // Lays every root canvas out on the current view size; the elements in a canvas whose size
  // changed move with their anchors, and an unchanged size touches nothing below the canvas.
  // The event system calls it each frame before routing touches; call it after changing the
  // view size when reading positions at once.
  static void ForceUpdateCanvases();
  // Every live canvas in creation order.
  static const std::vector<Canvas*>& all();

 protected:
  void Awake() override;

 private:
  void Layout();

  RenderMode renderMode_ = RenderMode::kScreenSpaceOverlay;
  Ref<Camera> worldCamera_;
  int sortingOrder_ = 0;
  bool raycasterEnabled_ = true;
  bool scalerEnabled_ = true;
  Vector2 referenceResolution_{0.0f};
  float match_ = 0.0f;
};

}  // namespace platform
