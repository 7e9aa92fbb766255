// The seedable random service. Every random choice of the game goes through it, so the same
// seed gives the same run.
#pragma once

#include <cstdint>

#include "platform/core/math.h"

namespace platform {

class RandomSource {
 public:
  explicit RandomSource(uint64_t seed = 0) { Seed(seed); }
  void Seed(uint64_t seed);
  uint32_t NextU32();
  // Integer in [min, max) — the maximum is exclusive; returns min when max <= min.
  int Range(int min, int max);
  // Float in [min, max] — the maximum is inclusive.
  float Range(float min, float max);
  // Float in [0, 1].
  float Value();

 private:
  uint64_t state_[4]{};
};

// Facade over the running engine's source (a process-wide one when no engine runs).
class Random {
 public:
  static void InitState(uint64_t seed);
  static int Range(int min, int max);
  static float Range(float min, float max);
  static float value();
  static Vector3 insideUnitSphere();
  static Vector3 onUnitSphere();
  static Vector2 insideUnitCircle();
  static Quaternion rotation();
  static RandomSource& Source();
};

}  // namespace platform
