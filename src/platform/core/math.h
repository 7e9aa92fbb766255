// Vectors, quaternions and the scalar helpers game code uses, with the engine's conventions:
// +x right, +y up, +z forward; angles in degrees at the API; Euler angles apply Z, then X,
// then Y (q = qy * qx * qz); interpolation parameters clamp to 0..1 unless "Unclamped".
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <string>

namespace platform {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;  // (w, x, y, z) constructor order
using Matrix4 = glm::mat4;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

namespace vec3 {
inline constexpr Vector3 kZero{0, 0, 0};
inline constexpr Vector3 kOne{1, 1, 1};
inline constexpr Vector3 kUp{0, 1, 0};
inline constexpr Vector3 kDown{0, -1, 0};
inline constexpr Vector3 kForward{0, 0, 1};
inline constexpr Vector3 kBack{0, 0, -1};
inline constexpr Vector3 kRight{1, 0, 0};
inline constexpr Vector3 kLeft{-1, 0, 0};
}  // namespace vec3

namespace mathf {
inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
inline constexpr float kEpsilon = 1.17549435e-38f;

float Clamp(float value, float min, float max);
int Clamp(int value, int min, int max);
float Clamp01(float value);
// Interpolates a..b with t clamped to 0..1.
float Lerp(float a, float b, float t);
float LerpUnclamped(float a, float b, float t);
// Where t lies between a and b, clamped to 0..1; 0 when a == b.
float InverseLerp(float a, float b, float t);
// Moves current towards target by at most maxDelta and never past it.
float MoveTowards(float current, float target, float maxDelta);
// Shortest difference between two angles in degrees, in -180..180.
float DeltaAngle(float current, float target);
float LerpAngle(float a, float b, float t);
float MoveTowardsAngle(float current, float target, float maxDelta);
// t wrapped into 0..length.
float Repeat(float t, float length);
float PingPong(float t, float length);
// 1 for zero and positive values, -1 for negative ones.
float Sign(float f);
// Rounds half to even, as the engine does.
int RoundToInt(float f);
int FloorToInt(float f);
int CeilToInt(float f);
bool Approximately(float a, float b);
// Critically damped spring towards target; velocity is kept by the caller.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = 1e30f);
float SmoothStep(float from, float to, float t);
}  // namespace mathf

// True when every component is a number (not NaN or infinite).
bool IsFinite(const Vector3& v);

// Vector helpers named as the engine names them.
float Magnitude(const Vector3& v);
float SqrMagnitude(const Vector3& v);
// Unit vector, or zero for vectors shorter than 1e-5.
Vector3 Normalized(const Vector3& v);
float Distance(const Vector3& a, const Vector3& b);
float Dot(const Vector3& a, const Vector3& b);
Vector3 Cross(const Vector3& a, const Vector3& b);
// Unsigned angle in degrees (0..180) between two directions; 0 if either is zero.
float Angle(const Vector3& from, const Vector3& to);
// Angle in degrees from `from` to `to` around `axis`, negative when turning the other way.
float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis);
Vector3 Lerp(const Vector3& a, const Vector3& b, float t);
Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t);
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta);
Vector3 ClampMagnitude(const Vector3& v, float maxLength);
Vector3 Project(const Vector3& v, const Vector3& onNormal);
Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal);
Vector3 Scale(const Vector3& a, const Vector3& b);
Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity,
                   float smoothTime, float deltaTime, float maxSpeed = 1e30f);
Vector2 Normalized(const Vector2& v);
float Magnitude(const Vector2& v);
Color Lerp(const Color& a, const Color& b, float t);

// Quaternion helpers; all angles in degrees.
namespace quat {
inline const Quaternion kIdentity{1, 0, 0, 0};
// Rotation by z degrees about z, then x about x, then y about y.
Quaternion Euler(float x, float y, float z);
Quaternion Euler(const Vector3& euler);
// The Euler angles (each in 0..360) that Euler() turns back into q.
Vector3 EulerAngles(const Quaternion& q);
Quaternion AngleAxis(float degrees, const Vector3& axis);
// Rotation whose forward (+z) points along `forward` and whose up is as close to `up` as it
// can be; identity for a zero forward.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = vec3::kUp);
Quaternion FromToRotation(const Vector3& from, const Vector3& to);
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta);
Quaternion Inverse(const Quaternion& q);
// Angle in degrees (0..180) between two rotations.
float Angle(const Quaternion& a, const Quaternion& b);
}  // namespace quat

// Bit mask over the 32 layers.
struct LayerMask {
  uint32_t value = 0xFFFFFFFFu;
  static constexpr LayerMask All() { return {0xFFFFFFFFu}; }
  static constexpr LayerMask None() { return {0}; }
  static constexpr LayerMask Only(int layer) { return {1u << layer}; }
  constexpr bool Contains(int layer) const { return (value >> layer) & 1u; }
  constexpr LayerMask Without(int layer) const { return {value & ~(1u << layer)}; }
  constexpr LayerMask With(int layer) const { return {value | (1u << layer)}; }
};

std::string ToString(const Vector3& v);

}  // namespace platform
