/*
 * Checks sound effects that are computed rather than loaded. A clip's name is first mapped to a
 * sound kind, and the kind with a sample rate then gives a vector of float samples. The tests look
 * at the two steps separately: the mapping against a table of names, the samples by their length,
 * peaks, repeatability and the way they end.
 */
#include "desktop/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using desktop::SoundKind;

// The names overlap, so one word is not enough to decide: "AK47 fire" is a shot but "Rocket fire"
// an explosion, and "AK47 empty" is a click.
TEST(Synth, ClipNamesPickTheSoundTheyCallFor) {
  const struct {
    const char* name;
    SoundKind kind;
  } cases[] = {
      {"AK47 fire", SoundKind::kShot},         {"bot_shot", SoundKind::kShot},
      {"final_impact", SoundKind::kExplosion}, {"Rocket fire", SoundKind::kExplosion},
      {"button_click", SoundKind::kClick},     {"AK47 empty", SoundKind::kClick},
      {"M4 reload", SoundKind::kMechanism},    {"ambience_wind", SoundKind::kWind},
      {"wind_dive", SoundKind::kWind},         {"Menu Music", SoundKind::kMusic},
      {"footsteps_grass", SoundKind::kStep},   {"bot_hurt", SoundKind::kHurt},
      {"something else", SoundKind::kTone},
  };
  for (const auto& c : cases) EXPECT_EQ(desktop::KindOfClip(c.name), c.kind) << c.name;
}

// Largest absolute sample in the half-open range [from, to), cut off at the end of the clip; an
// empty range gives 0.
float Peak(const std::vector<float>& s, size_t from, size_t to) {
  float peak = 0.0f;
  for (size_t i = from; i < to && i < s.size(); ++i) peak = std::max(peak, std::fabs(s[i]));
  return peak;
}

TEST(Synth, EveryKindIsAudibleWithinRangeAndTheSameEachTime) {
  constexpr int kRate = 22050;
  for (SoundKind kind : {SoundKind::kShot, SoundKind::kExplosion, SoundKind::kClick,
                         SoundKind::kMechanism, SoundKind::kHurt, SoundKind::kStep,
                         SoundKind::kWind, SoundKind::kMusic, SoundKind::kTone}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const std::vector<float> s = desktop::Synthesize(kind, kRate);
    // At 22050 samples a second the bounds are 441 samples (20 ms) and 110250 samples (5 s).
    ASSERT_GT(s.size(), static_cast<size_t>(kRate / 50));
    EXPECT_LT(s.size(), static_cast<size_t>(kRate * 5));
    EXPECT_GT(Peak(s, 0, s.size()), 0.05f) << "audible";
    EXPECT_LE(Peak(s, 0, s.size()), 1.0f);
    // Compared sample by sample with no tolerance, so any noise in a sound has to come from a
    // repeatable sequence.
    EXPECT_EQ(s, desktop::Synthesize(kind, kRate));
  }
}

TEST(Synth, HitsDieAwayAndLoopsJoinWithoutAClick) {
  constexpr int kRate = 22050;
  for (SoundKind kind : {SoundKind::kShot, SoundKind::kExplosion, SoundKind::kClick}) {
    const std::vector<float> s = desktop::Synthesize(kind, kRate);
    const size_t tenth = s.size() / 10;
    // The last tenth must peak below a fifth of the first tenth: a hit that starts at 0.8 has to
    // end under 0.16.
    EXPECT_LT(Peak(s, s.size() - tenth, s.size()), Peak(s, 0, tenth) * 0.2f)
        << static_cast<int>(kind);
    EXPECT_FALSE(desktop::Loops(kind));
  }
  for (SoundKind kind : {SoundKind::kWind, SoundKind::kMusic}) {
    const std::vector<float> s = desktop::Synthesize(kind, kRate);
    EXPECT_TRUE(desktop::Loops(kind));
    // The step from the last sample back to the first is no larger than steps inside the clip.
    float largest = 0.0f;
    // The largest jump between neighbouring samples is the measure of what the clip itself already
    // contains.
    for (size_t i = 1; i < s.size(); ++i) largest = std::max(largest, std::fabs(s[i] - s[i - 1]));
    // Half as much again is allowed, and the small constant keeps a nearly flat clip from failing
    // on rounding.
    EXPECT_LE(std::fabs(s.front() - s.back()), largest * 1.5f + 1e-4f) << static_cast<int>(kind);
  }
}

}  // namespace
