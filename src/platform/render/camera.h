// Cameras: the view state the front end draws with, and the conversions between screen
// pixels, viewport fractions and world points that game code uses for aiming and hit tests.
//
// Screen points are in pixels with the origin at the bottom-left corner and y up; their z is
// the distance in metres in front of the camera. Viewport points run 0..1 over the camera's
// rectangle. Cameras look along their transform's +z with +y up.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace platform {

// A half-line: `direction` is unit length.
struct Ray {
  Vector3 origin{0.0f};
  Vector3 direction{0.0f, 0.0f, 1.0f};
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// The pixel size of the view the cameras draw into. The application keeps it equal to the
// screen size; headless runs keep the default 1280 x 720.
class ViewSize {
 public:
  static int width();
  static int height();
  // Both at least 1; smaller values are raised to 1 with a log line.
  static void Set(int width, int height);
  static void Reset();
};

// Normalized viewport rectangle of a camera (fractions of the view, 0..1).
struct ViewportRect {
  float x = 0.0f, y = 0.0f, width = 1.0f, height = 1.0f;
};

class Camera : public Component {
 public:
  Camera();
  ~Camera() override;

  // The first enabled camera, on an active object tagged "MainCamera", in creation order;
  // nullptr when there is none.
  static Camera* main();
  // Every enabled camera on an active object, in creation order.
  static std::vector<Camera*> allCameras();

  // Vertical field of view in degrees, kept within 1e-5..179.
  float fieldOfView() const { return fieldOfView_; }
  void SetFieldOfView(float degrees);
  // Clip planes in metres; near > 0 and far > near are enforced with a log line.
  float nearClipPlane() const { return near_; }
  float farClipPlane() const { return far_; }
  void SetNearClipPlane(float metres);
  void SetFarClipPlane(float metres);
  // Layers this camera draws; LayerMask::None() draws nothing.
  LayerMask cullingMask() const { return cullingMask_; }
  void SetCullingMask(LayerMask mask) { cullingMask_ = mask; }
  // Cameras with a larger depth draw later (on top).
  float depth() const { return depth_; }
  void SetDepth(float depth) { depth_ = depth; }
  // Orthographic cameras see a box `orthographicSize` metres high above and below the centre.
  bool orthographic() const { return orthographic_; }
  void SetOrthographic(bool orthographic) { orthographic_ = orthographic; }
  float orthographicSize() const { return orthographicSize_; }
  void SetOrthographicSize(float metres) { orthographicSize_ = metres; }
  // Where in the view the camera draws; each value is clamped to 0..1.
  const ViewportRect& rect() const { return rect_; }
  void SetRect(const ViewportRect& rect);
  // Colour the front end clears to.
  const Color& backgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(const Color& c) { backgroundColor_ = c; }

  // The camera's rectangle in pixels of the current view size (at least 1 x 1).
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;

  // Ray from the near plane through a screen pixel (z ignored).
  Ray ScreenPointToRay(const Vector3& screenPoint) const;
  Ray ViewportPointToRay(const Vector3& viewportPoint) const;
  // Pixel coordinates of a world point; z is its depth in front of the camera (negative behind).
  Vector3 WorldToScreenPoint(const Vector3& worldPoint) const;
  Vector3 WorldToViewportPoint(const Vector3& worldPoint) const;
  // World point at depth z (metres in front of the camera) under the screen or viewport point.
  Vector3 ScreenToWorldPoint(const Vector3& screenPoint) const;
  Vector3 ViewportToWorldPoint(const Vector3& viewportPoint) const;
  Vector3 ScreenToViewportPoint(const Vector3& screenPoint) const;
  Vector3 ViewportToScreenPoint(const Vector3& viewportPoint) const;

 private:
  float fieldOfView_ = 60.0f;
  float near_ = 0.3f;
  float far_ = 1000.0f;
  LayerMask cullingMask_ = LayerMask::All();
  float depth_ = 0.0f;
  bool orthographic_ = false;
  float orthographicSize_ = 5.0f;
  ViewportRect rect_;
  Color backgroundColor_{0.19f, 0.3f, 0.47f, 1.0f};
};

}  // namespace platform
