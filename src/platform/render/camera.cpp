/*
 * Converts points between screen pixels, viewport fractions and world space, and builds picking
 * rays from them. Screen conversions go through viewport space, so the projection maths sits in
 * one pair of viewport and world functions. All cameras share one view size, from which each
 * derives its pixel size and aspect through its own rectangle. Each camera also joins a shared
 * list for its lifetime, which is searched for the main camera and the live ones.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/log.h"

namespace platform {
namespace {
// The object's name, for log lines.
std::string OwnerName(const Component* c) {
  return c->gameObject() ? c->gameObject()->name() : std::string("?");
}
}  // namespace
namespace {

constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;
int gViewWidth = kDefaultWidth;
int gViewHeight = kDefaultHeight;

// Cameras in creation order; a camera registers when constructed and leaves when destroyed.
std::vector<Camera*>& Registry() {
  // Built on first use, so a camera constructed during static initialisation still finds a valid
  // list. The pointers are not owned.
  static std::vector<Camera*> cameras;
  return cameras;
}

bool IsLive(const Camera* c) {
  return c->IsAlive() && c->enabled() && c->gameObject() && c->gameObject()->activeInHierarchy();
}

// Keeps divisions by a depth of zero finite.
float SafeDepth(float z) {
  // Keeps the sign, so a point just behind the camera stays behind: -1e-9 becomes -1e-6, and
  // exactly 0 becomes +1e-6.
  constexpr float kMin = 1e-6f;
  if (std::fabs(z) >= kMin) return z;
  return z < 0.0f ? -kMin : kMin;
}

}  // namespace

int ViewSize::width() { return gViewWidth; }
int ViewSize::height() { return gViewHeight; }
void ViewSize::Set(int width, int height) {
  // A bad size is logged but still applied after raising: 0 x 600 becomes 1 x 600.
  if (width < 1 || height < 1) {
    log::Error("ViewSize::Set: size {} x {} is not positive; each side is raised to at least 1",
               width, height);
  }
  gViewWidth = std::max(1, width);
  gViewHeight = std::max(1, height);
}
void ViewSize::Reset() {
  gViewWidth = kDefaultWidth;
  gViewHeight = kDefaultHeight;
}

Camera::Camera() { Registry().push_back(this); }
// The list holds raw pointers, so a camera must leave it before its memory goes away.
Camera::~Camera() { std::erase(Registry(), this); }

// The first live camera with the tag wins, in creation order; null when there is none. The list is
// searched on each call.
Camera* Camera::main() {
  for (Camera* c : Registry()) {
    if (IsLive(c) && c->CompareTag("MainCamera")) return c;
  }
  return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  for (Camera* c : Registry()) {
    if (IsLive(c)) out.push_back(c);
  }
  return out;
}

void Camera::SetFieldOfView(float degrees) {
  if (!std::isfinite(degrees)) {
    log::Error("Camera '{}': field of view {} is not a number; kept {}", OwnerName(this), degrees,
               fieldOfView_);
    return;
  }
  // The upper limit stays below 180 degrees, where the tangent of the half angle would grow
  // without bound.
  fieldOfView_ = std::clamp(degrees, 1e-5f, 179.0f);
}

void Camera::SetNearClipPlane(float metres) {
  // Near must stay below far, so order matters when moving both. With far at 100, a near plane of
  // 200 is refused until far has been raised.
  if (!(metres > 0.0f) || metres >= far_) {
    log::Error("Camera '{}': near plane {} must be above 0 and below the far plane {}; kept {}",
               OwnerName(this), metres, far_, near_);
    return;
  }
  near_ = metres;
}

void Camera::SetFarClipPlane(float metres) {
  if (!(metres > near_) || !std::isfinite(metres)) {
    log::Error("Camera '{}': far plane {} must lie beyond the near plane {}; kept {}",
               OwnerName(this), metres, near_, far_);
    return;
  }
  far_ = metres;
}

void Camera::SetRect(const ViewportRect& rect) {
  rect_.x = mathf::Clamp01(rect.x);
  rect_.y = mathf::Clamp01(rect.y);
  rect_.width = mathf::Clamp01(rect.width);
  rect_.height = mathf::Clamp01(rect.height);
}

int Camera::pixelWidth() const {
  // At least one pixel, even for an empty rectangle, so aspect() and the screen conversions never
  // divide by zero.
  return std::max(1, static_cast<int>(std::lround(rect_.width * ViewSize::width())));
}
int Camera::pixelHeight() const {
  return std::max(1, static_cast<int>(std::lround(rect_.height * ViewSize::height())));
}
float Camera::aspect() const {
  return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight());
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& p) const {
  // Takes off the rectangle's corner, then scales by its size. For a right half view 1280 wide,
  // pixel 960 gives (960 - 640) / 640 = 0.5. Depth passes through unchanged.
  return {(p.x - rect_.x * ViewSize::width()) / pixelWidth(),
          (p.y - rect_.y * ViewSize::height()) / pixelHeight(), p.z};
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& v) const {
  return {rect_.x * ViewSize::width() + v.x * pixelWidth(),
          rect_.y * ViewSize::height() + v.y * pixelHeight(), v.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& v) const {
  const Transform* t = transform();
  // Half the visible height at depth v.z. With a 60 degree view and depth 10 it is about 5.77, so
  // v.y = 1 lands 5.77 above the centre line. An orthographic view has the same height at any
  // depth.
  float halfHeight =
      orthographic_ ? orthographicSize_ : v.z * std::tan(fieldOfView_ * 0.5f * mathf::kDeg2Rad);
  float halfWidth = halfHeight * aspect();
  Vector3 local{(v.x * 2.0f - 1.0f) * halfWidth, (v.y * 2.0f - 1.0f) * halfHeight, v.z};
  return t->position() + t->rotation() * local;
}

Vector3 Camera::WorldToViewportPoint(const Vector3& p) const {
  const Transform* t = transform();
  Vector3 local = quat::Inverse(t->rotation()) * (p - t->position());
  // Undoes ViewportToWorldPoint. Behind the camera the half height is negative, which mirrors x
  // and y, so callers should check that the returned z is positive.
  float halfHeight = orthographic_
                         ? orthographicSize_
                         : SafeDepth(local.z) * std::tan(fieldOfView_ * 0.5f * mathf::kDeg2Rad);
  float halfWidth = halfHeight * aspect();
  return {(local.x / halfWidth + 1.0f) * 0.5f, (local.y / halfHeight + 1.0f) * 0.5f, local.z};
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& p) const {
  return ViewportToWorldPoint(ScreenToViewportPoint(p));
}

Vector3 Camera::WorldToScreenPoint(const Vector3& p) const {
  return ViewportToScreenPoint(WorldToViewportPoint(p));
}

Ray Camera::ViewportPointToRay(const Vector3& v) const {
  // The ray starts on the near plane, not at the camera itself. Orthographic rays all run parallel
  // to forward, while perspective rays spread out from the camera's position.
  Vector3 onNear = ViewportToWorldPoint({v.x, v.y, near_});
  Ray ray;
  ray.origin = onNear;
  ray.direction =
      orthographic_ ? transform()->forward() : Normalized(onNear - transform()->position());
  return ray;
}

Ray Camera::ScreenPointToRay(const Vector3& p) const {
  return ViewportPointToRay(ScreenToViewportPoint(p));
}

}  // namespace platform
