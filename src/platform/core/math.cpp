/*
 * Implements scalar, vector, colour and quaternion helpers as free functions that keep no state
 * between calls; SmoothDamp leaves its velocity with the caller. The vector and quaternion helpers
 * build on the scalar ones, mostly to clamp an interpolation parameter or to keep rounding errors
 * out of acos and asin. Degrees are converted to radians just around the trigonometric calls. Many
 * degenerate inputs, such as zero-length directions, get a fixed result instead of a division by
 * zero.
 */
#include "platform/core/math.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/quaternion.hpp>

namespace platform {

namespace mathf {

// NaN fails both comparisons and comes back unchanged.
float Clamp(float value, float min, float max) {
  if (value < min) return min;
  if (value > max) return max;
  return value;
}
int Clamp(int value, int min, int max) {
  if (value < min) return min;
  if (value > max) return max;
  return value;
}
float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Also works for a descending range: InverseLerp(10, 0, 4) is -6 / -10 = 0.6.
float InverseLerp(float a, float b, float t) {
  if (a == b) return 0.0f;
  return Clamp01((t - a) / (b - a));
}
// Returning target itself when within reach gives an exact arrival that callers can compare
// against. A negative maxDelta moves away from target.
float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}
// floor rounds down, so negative input wraps upwards: Repeat(-30, 360) is -30 + 360 = 330. The
// clamp catches results that rounding pushes just outside the range.
float Repeat(float t, float length) {
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}
// Folds a period of twice the length: PingPong(5, 3) wraps 5 into 0..6, then gives 3 - |5 - 3| =
// 1.
float PingPong(float t, float length) {
  t = Repeat(t, length * 2.0f);
  return length - std::fabs(t - length);
}
// From 10 to 350 the wrapped difference is 340, which becomes -20, the short way round.
float DeltaAngle(float current, float target) {
  float delta = Repeat(target - current, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}
float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
float MoveTowardsAngle(float current, float target, float maxDelta) {
  float delta = DeltaAngle(current, target);
  if (-maxDelta < delta && delta < maxDelta) return target;
  // Rebases the target next to current so MoveTowards takes the short way: from 350 to 10 with
  // maxDelta 5, the target becomes 370 and the result 355, which is not wrapped back into 0..360.
  target = current + delta;
  return MoveTowards(current, target, maxDelta);
}
float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }
int RoundToInt(float f) { return static_cast<int>(std::nearbyint(f)); }
int FloorToInt(float f) { return static_cast<int>(std::floor(f)); }
int CeilToInt(float f) { return static_cast<int>(std::ceil(f)); }
// The tolerance grows with the larger magnitude, about 0.001 at 1000, and never falls below 1e-6,
// so values near zero can still match.
bool Approximately(float a, float b) {
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f);
}
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  // A polynomial approximation of e^-x, which stays between 0 and 1 for any non-negative time
  // step.
  float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTo = target;
  float maxChange = maxSpeed * smoothTime;
  // Limiting the gap is what limits the speed; target is then moved to match the shortened gap,
  // and originalTo keeps the real one for the overshoot test.
  change = Clamp(change, -maxChange, maxChange);
  target = current - change;
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * exp;
  float output = target + (change + temp) * exp;
  // True when the result has reached or passed the real target from the side current started on.
  // It then lands on the target and velocity becomes zero; the deltaTime test avoids 0 / 0.
  if ((originalTo - current > 0.0f) == (output > originalTo)) {
    output = originalTo;
    velocity = deltaTime > 0 ? (output - originalTo) / deltaTime : 0.0f;
  }
  return output;
}
float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}

}  // namespace mathf

bool IsFinite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
float Magnitude(const Vector3& v) { return std::sqrt(glm::dot(v, v)); }
float SqrMagnitude(const Vector3& v) { return glm::dot(v, v); }
Vector3 Normalized(const Vector3& v) {
  float m = Magnitude(v);
  return m > 1e-5f ? v / m : Vector3(0.0f);
}
float Distance(const Vector3& a, const Vector3& b) { return Magnitude(a - b); }
float Dot(const Vector3& a, const Vector3& b) { return glm::dot(a, b); }
Vector3 Cross(const Vector3& a, const Vector3& b) { return glm::cross(a, b); }
float Angle(const Vector3& from, const Vector3& to) {
  float denominator = std::sqrt(SqrMagnitude(from) * SqrMagnitude(to));
  if (denominator < 1e-15f) return 0.0f;
  // Rounding can push the cosine of parallel vectors slightly past 1, where acos returns NaN.
  float dot = mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
  return std::acos(dot) * mathf::kRad2Deg;
}
float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
  float unsignedAngle = Angle(from, to);
  // Only the side of the axis counts, not its length. Sign maps zero to 1, so parallel and
  // opposite directions give a non-negative angle.
  float sign = mathf::Sign(Dot(axis, Cross(from, to)));
  return unsignedAngle * sign;
}
Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * mathf::Clamp01(t); }
Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
  Vector3 delta = target - current;
  float dist = Magnitude(delta);
  // The zero test protects the division below. A negative step skips the arrival test and moves
  // away from the target.
  if (dist == 0.0f || (maxDistanceDelta >= 0 && dist <= maxDistanceDelta)) return target;
  return current + delta / dist * maxDistanceDelta;
}
Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
  float sq = SqrMagnitude(v);
  if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
  return v;
}
// Dividing by the squared length means onNormal need not be a unit vector. A zero normal gives
// zero, so ProjectOnPlane then returns its input unchanged.
Vector3 Project(const Vector3& v, const Vector3& onNormal) {
  float sq = SqrMagnitude(onNormal);
  if (sq < mathf::kEpsilon) return Vector3(0.0f);
  return onNormal * Dot(v, onNormal) / sq;
}
Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
  return v - Project(v, planeNormal);
}
Vector3 Scale(const Vector3& a, const Vector3& b) { return a * b; }
Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity,
                   float smoothTime, float deltaTime, float maxSpeed) {
  Vector3 out;
  // Each axis is damped on its own, so maxSpeed bounds each component rather than the length of
  // the movement.
  for (int i = 0; i < 3; ++i) {
    out[i] = mathf::SmoothDamp(current[i], target[i], velocity[i], smoothTime, deltaTime,
                               maxSpeed);
  }
  return out;
}
Vector2 Normalized(const Vector2& v) {
  float m = std::sqrt(glm::dot(v, v));
  return m > 1e-5f ? v / m : Vector2(0.0f);
}
float Magnitude(const Vector2& v) { return std::sqrt(glm::dot(v, v)); }
Color Lerp(const Color& a, const Color& b, float t) {
  t = mathf::Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

namespace quat {

Quaternion Euler(float x, float y, float z) {
  Quaternion qx = glm::angleAxis(x * mathf::kDeg2Rad, Vector3(1, 0, 0));
  Quaternion qy = glm::angleAxis(y * mathf::kDeg2Rad, Vector3(0, 1, 0));
  Quaternion qz = glm::angleAxis(z * mathf::kDeg2Rad, Vector3(0, 0, 1));
  return qy * qx * qz;
}
Quaternion Euler(const Vector3& e) { return Euler(e.x, e.y, e.z); }

static float Wrap360(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0.0f) d += 360.0f;
  // Snaps values just under a full turn to 0, so a tiny negative angle from rounding does not read
  // as nearly 360.
  if (d >= 359.9999f) d = 0.0f;
  return d;
}

Vector3 EulerAngles(const Quaternion& q) {
  // R = Ry * Rx * Rz; forward = R*z gives pitch and yaw, right.y / up.y give roll.
  Vector3 f = q * Vector3(0, 0, 1);
  Vector3 r = q * Vector3(1, 0, 0);
  Vector3 u = q * Vector3(0, 1, 0);
  float sinX = mathf::Clamp(-f.y, -1.0f, 1.0f);
  float x = std::asin(sinX);
  float y, z;
  // Looking straight up or down, yaw and roll turn about the same line and cannot be told apart.
  // Roll is set to 0 and yaw takes the whole turn: Euler(90, 30, 10) reads back as about (90, 20,
  // 0), the same rotation.
  if (std::fabs(sinX) > 0.99999f) {
    z = 0.0f;
    y = std::atan2(-r.z, r.x);
  } else {
    y = std::atan2(f.x, f.z);
    // Both terms carry the cosine of the pitch, which is positive here and cancels out in atan2.
    z = std::atan2(r.y, u.y);
  }
  return {Wrap360(x * mathf::kRad2Deg), Wrap360(y * mathf::kRad2Deg),
          Wrap360(z * mathf::kRad2Deg)};
}

Quaternion AngleAxis(float degrees, const Vector3& axis) {
  Vector3 n = Normalized(axis);
  if (SqrMagnitude(n) == 0.0f) return kIdentity;
  return glm::angleAxis(degrees * mathf::kDeg2Rad, n);
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
  Vector3 f = Normalized(forward);
  if (SqrMagnitude(f) == 0.0f) return kIdentity;
  Vector3 r = Cross(up, f);
  // A zero `up` also ends up here, since its cross product is zero too.
  if (SqrMagnitude(r) < 1e-10f) {
    // Forward parallel to up: pick any right that is perpendicular.
    r = Cross(std::fabs(f.x) < 0.9f ? Vector3(1, 0, 0) : Vector3(0, 0, 1), f);
    r = Cross(f, r);
    r = Cross(r, f);
  }
  // The cross product's length depends on the angle between up and forward, so it must be
  // normalised before it can serve as a matrix column.
  r = Normalized(r);
  Vector3 u = Cross(f, r);
  return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
  Vector3 a = Normalized(from), b = Normalized(to);
  if (SqrMagnitude(a) == 0.0f || SqrMagnitude(b) == 0.0f) return kIdentity;
  // glm::rotation expects unit vectors, hence the normalising above.
  return glm::rotation(a, b);
}

Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
  return glm::normalize(glm::slerp(a, b, t));
}
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
  return SlerpUnclamped(a, b, mathf::Clamp01(t));
}
Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) {
  t = mathf::Clamp01(t);
  // q and -q are the same rotation; flipping the sign keeps the blend on the shorter arc.
  Quaternion bb = glm::dot(a, b) < 0 ? -b : b;
  return glm::normalize(Quaternion(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t,
                                   a.y + (bb.y - a.y) * t, a.z + (bb.z - a.z) * t));
}
// The dot product is the cosine of half the angle, hence the doubling, and its absolute value
// treats q and -q as equal. Angles below roughly 0.16 degrees come out as exactly 0, which makes
// RotateTowards finish on its target.
float Angle(const Quaternion& a, const Quaternion& b) {
  float dot = std::min(std::fabs(glm::dot(a, b)), 1.0f);
  return dot > 1.0f - 1e-6f ? 0.0f : std::acos(dot) * 2.0f * mathf::kRad2Deg;
}
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
  float angle = Angle(from, to);
  if (angle == 0.0f || maxDegreesDelta >= angle) return to;  // within reach: no slerp needed
  // The step becomes a fraction of the full angle: 30 degrees out of 90 gives t = 1/3.
  return SlerpUnclamped(from, to, std::min(1.0f, maxDegreesDelta / angle));
}
Quaternion Inverse(const Quaternion& q) { return glm::inverse(q); }

}  // namespace quat

std::string ToString(const Vector3& v) { return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z); }

}  // namespace platform
