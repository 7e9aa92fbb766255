/*
 * Draws reproducible random numbers and shapes them into ranges, points and rotations.
 * RandomSource holds the state: Seed fills it and NextU32 advances it, so two runs match only if
 * they make the same draws in the same order. The Random functions go through Source(), which
 * picks the running engine's generator or a process-wide fallback.
 */
#include "platform/core/random.h"

#include <cmath>

#include "platform/core/engine.h"

namespace platform {
namespace {

uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

RandomSource& Fallback() {
  static RandomSource source;
  return source;
}

}  // namespace

void RandomSource::Seed(uint64_t seed) {
  uint64_t x = seed;
  // Successive SplitMix outputs differ, so the state is not all zero even for seed 0; from an
  // all-zero state the generator would return 0 forever.
  for (auto& s : state_) s = SplitMix(x);
}

uint32_t RandomSource::NextU32() {
  // xoshiro256**: the same sequence on every machine for the same seed.
  uint64_t result = Rotl(state_[1] * 5, 7) * 9;
  uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = Rotl(state_[3], 45);
  return static_cast<uint32_t>(result >> 32);
}

int RandomSource::Range(int min, int max) {
  if (max <= min) return min;
  // Widening first keeps the subtraction from overflowing. The span stays below 2^32, so the
  // 64-bit product below fits: span 10 with a draw of 2^31 gives offset 5.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  return static_cast<int>(min + static_cast<int64_t>((NextU32() * span) >> 32));
}

float RandomSource::Value() { return static_cast<float>(NextU32() / 4294967295.0); }

float RandomSource::Range(float min, float max) { return min + (max - min) * Value(); }

RandomSource& Random::Source() {
  return Engine::HasCurrent() ? Engine::Current().random() : Fallback();
}
void Random::InitState(uint64_t seed) { Source().Seed(seed); }
int Random::Range(int min, int max) { return Source().Range(min, max); }
float Random::Range(float min, float max) { return Source().Range(min, max); }
float Random::value() { return Source().Value(); }
Vector3 Random::onUnitSphere() {
  // Uniform on the sphere from a uniform height and angle.
  float z = Range(-1.0f, 1.0f);
  float a = Range(0.0f, 2.0f * mathf::kPi);
  float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return {r * std::cos(a), r * std::sin(a), z};
}
// Volume grows with the cube of the radius, so the cube root spreads points evenly instead of
// crowding the centre.
Vector3 Random::insideUnitSphere() { return onUnitSphere() * std::cbrt(value()); }
Vector2 Random::insideUnitCircle() {
  float a = Range(0.0f, 2.0f * mathf::kPi);
  // Area grows with the square of the radius: a value of 0.25 gives radius 0.5, the disc holding a
  // quarter of the area.
  float r = std::sqrt(value());
  return {r * std::cos(a), r * std::sin(a)};
}
Quaternion Random::rotation() {
  return quat::Euler(Range(0.0f, 360.0f), Range(0.0f, 360.0f), Range(0.0f, 360.0f));
}

}  // namespace platform
