/*
 * Builds each sound from decaying sines and filtered pseudo-random noise, and picks a kind by
 * looking for word parts in a clip's name. Synthesize calls the generator for the kind and clamps
 * its result, so a generator may overshoot full scale. Wind and music also pass through CloseLoop,
 * which shortens them to hide the seam. Noise and filter state start afresh in each call, which
 * keeps the output repeatable.
 */
#include "desktop/synth.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>

namespace desktop {

namespace {

constexpr double kPi = 3.14159265358979323846;

bool Has(const std::string& name, std::string_view word) {
  return name.find(word) != std::string::npos;
}

// A small fixed noise source: every run of a kind gives the same samples.
struct Noise {
  // The state must not be 0: the shifts and xors would keep it at 0, and Next would return -1 for
  // ever.
  uint32_t state = 0x9e3779b9u;
  float Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Maps the 32-bit state to about -1..1; a state of 2147483648 gives 0.
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }
};

std::vector<float> Shot(int rate) {
  // Multiplying before dividing keeps the integer result exact where it can be: 48000 Hz gives
  // 14400 samples, 0.3 s.
  const int n = rate * 3 / 10;
  std::vector<float> out(static_cast<size_t>(n));
  Noise noise;
  float low = 0.0f;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    const float white = noise.Next();
    // A one-pole low-pass: the value moves a quarter of the way to each new noise sample. Smaller
    // factors, as in the other generators, sound duller. The factor works per sample, so the tone
    // shifts with the rate.
    low += (white - low) * 0.25f;
    const double env = std::exp(-t * 28.0);
    const double body = std::sin(2 * kPi * 110.0 * t) * std::exp(-t * 40.0);
    out[static_cast<size_t>(i)] = static_cast<float>((0.7 * low + 0.3 * white) * env + 0.4 * body);
  }
  return out;
}

std::vector<float> Explosion(int rate) {
  const int n = rate * 3 / 2;
  std::vector<float> out(static_cast<size_t>(n));
  Noise noise;
  float low = 0.0f, lower = 0.0f;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    low += (noise.Next() - low) * 0.06f;
    lower += (low - lower) * 0.1f;
    // Ramps up over the first 10 ms so that the rumble does not begin with a click.
    const double attack = std::min(1.0, t / 0.01);
    const double env = attack * std::exp(-t * 3.2);
    // The falling frequency is multiplied by t, so the pitch heard drops twice as fast as the
    // bracket: 55 Hz at the start, 35 Hz after half a second.
    const double thump = std::sin(2 * kPi * (55.0 - 20.0 * t) * t) * std::exp(-t * 6.0);
    // The factor 3 makes up for the level lost in the two low-passes.
    out[static_cast<size_t>(i)] = static_cast<float>(3.0 * lower * env + 0.5 * thump);
  }
  return out;
}

std::vector<float> Blip(int rate, double frequency, double seconds, double decay) {
  const int n = static_cast<int>(rate * seconds);
  std::vector<float> out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    out[static_cast<size_t>(i)] =
        static_cast<float>(0.5 * std::sin(2 * kPi * frequency * t) * std::exp(-t * decay));
  }
  return out;
}

std::vector<float> Mechanism(int rate) {
  std::vector<float> out = Blip(rate, 1800.0, 0.06, 60.0);
  // Pads the first click with silence to 0.18 s, where the second begins; the whole lasts 0.26 s.
  out.resize(static_cast<size_t>(rate * 0.18), 0.0f);
  const std::vector<float> second = Blip(rate, 1300.0, 0.08, 50.0);
  out.insert(out.end(), second.begin(), second.end());
  return out;
}

std::vector<float> Hurt(int rate) {
  const int n = rate * 4 / 10;
  std::vector<float> out(static_cast<size_t>(n));
  double phase = 0.0;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    // Summing the phase step by step makes the pitch follow the formula exactly, from 420 Hz down
    // to 220 Hz at 0.4 s.
    phase += 2 * kPi * (420.0 - 500.0 * t) / rate;
    out[static_cast<size_t>(i)] = static_cast<float>(0.4 * std::sin(phase) * std::exp(-t * 6.0));
  }
  return out;
}

std::vector<float> Step(int rate) {
  const int n = rate / 8;
  std::vector<float> out(static_cast<size_t>(n));
  Noise noise;
  float low = 0.0f;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    low += (noise.Next() - low) * 0.08f;
    out[static_cast<size_t>(i)] = static_cast<float>(1.5 * low * std::exp(-t * 35.0));
  }
  return out;
}

// Fades the last part of a loop into its first samples so the seam cannot be heard.
void CloseLoop(std::vector<float>& samples, int fade) {
  const size_t n = samples.size();
  // At most half the length, so head and tail do not overlap. An empty vector gives 0 and skips
  // the loop with its division.
  const size_t f = std::min(n / 2, static_cast<size_t>(fade));
  for (size_t i = 0; i < f; ++i) {
    const float w = static_cast<float>(i) / static_cast<float>(f);
    samples[i] = samples[i] * w + samples[n - f + i] * (1.0f - w);
  }
  samples.resize(n - f);
}

std::vector<float> Wind(int rate) {
  const int n = rate * 4;
  std::vector<float> out(static_cast<size_t>(n));
  Noise noise;
  float low = 0.0f;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    low += (noise.Next() - low) * 0.02f;
    // Gusts: a slow swell, two per loop, so the loop's ends meet at the same strength.
    const double gust = 0.6 + 0.4 * std::sin(2 * kPi * t / 2.0);
    out[static_cast<size_t>(i)] = static_cast<float>(4.0 * low * gust);
  }
  // Takes a tenth of a second off the end: 192000 samples at 48000 Hz become 187200.
  CloseLoop(out, rate / 10);
  return out;
}

std::vector<float> Music(int rate) {
  // Two bars of eighth notes at 120 beats per minute over a held bass: A minor, C, G, A.
  constexpr std::array<double, 16> kLine{220.0, 261.6, 329.6, 261.6, 246.9, 293.7, 392.0, 293.7,
                                         261.6, 329.6, 392.0, 329.6, 220.0, 329.6, 440.0, 329.6};
  constexpr std::array<double, 4> kBass{110.0, 130.8, 98.0, 110.0};
  const int note = rate / 4;  // an eighth at 120 bpm
  // Counted in whole notes so that k below stays within 0..15. At 11025 Hz a note is 2756 samples;
  // four full seconds would run 4 samples past the sixteenth note and read outside the table.
  const int n = note * static_cast<int>(kLine.size());
  std::vector<float> out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const int k = i / note;
    const double tn = static_cast<double>(i % note) / rate;  // time into the note
    const double t = static_cast<double>(i) / rate;
    const double f = kLine[static_cast<size_t>(k)];
    // A soft square-ish lead (two odd harmonics) that dies away within its note.
    const double lead = (std::sin(2 * kPi * f * t) + std::sin(2 * kPi * 3 * f * t) / 3.0) *
                        std::exp(-tn * 6.0) * std::min(1.0, tn / 0.005);
    // Each bass note is held under four lead notes, one second in all.
    const double b = kBass[static_cast<size_t>(k / 4)];
    const double bass = std::sin(2 * kPi * b * t) * 0.6;
    out[static_cast<size_t>(i)] = static_cast<float>(0.22 * lead + 0.12 * bass);
  }
  CloseLoop(out, rate / 50);
  return out;
}

}  // namespace

// The first match wins, so the order of the tests matters: "rocket_fire" is an explosion and
// "gun_reload" a mechanism, though both also contain a word for a shot.
SoundKind KindOfClip(std::string_view raw) {
  std::string name(raw);
  // The lambda takes an unsigned char because tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (Has(name, "music") || Has(name, "theme") || Has(name, "menu_loop") || Has(name, "bgm")) {
    return SoundKind::kMusic;
  }
  if (Has(name, "explo") || Has(name, "blast") || Has(name, "impact") || Has(name, "rocket")) {
    return SoundKind::kExplosion;
  }
  if (Has(name, "wind") || Has(name, "ambience") || Has(name, "helicopter") || Has(name, "rotor")) {
    return SoundKind::kWind;
  }
  if (Has(name, "reload") || Has(name, "ready")) return SoundKind::kMechanism;
  if (Has(name, "fire") || Has(name, "shot") || Has(name, "gun")) return SoundKind::kShot;
  if (Has(name, "hurt") || Has(name, "death") || Has(name, "die")) return SoundKind::kHurt;
  if (Has(name, "step") || Has(name, "land") || Has(name, "throw")) return SoundKind::kStep;
  if (Has(name, "click") || Has(name, "button") || Has(name, "empty") || Has(name, "pin") ||
      Has(name, "coin") || Has(name, "open")) {
    return SoundKind::kClick;
  }
  return SoundKind::kTone;
}

// Must name the same kinds whose generators end with CloseLoop.
bool Loops(SoundKind kind) { return kind == SoundKind::kWind || kind == SoundKind::kMusic; }

std::vector<float> Synthesize(SoundKind kind, int sampleRate) {
  assert(sampleRate > 0);
  std::vector<float> out;
  switch (kind) {
    case SoundKind::kShot: out = Shot(sampleRate); break;
    case SoundKind::kExplosion: out = Explosion(sampleRate); break;
    case SoundKind::kClick: out = Blip(sampleRate, 1500.0, 0.05, 70.0); break;
    case SoundKind::kMechanism: out = Mechanism(sampleRate); break;
    case SoundKind::kHurt: out = Hurt(sampleRate); break;
    case SoundKind::kStep: out = Step(sampleRate); break;
    case SoundKind::kWind: out = Wind(sampleRate); break;
    case SoundKind::kMusic: out = Music(sampleRate); break;
    case SoundKind::kTone: out = Blip(sampleRate, 660.0, 0.25, 10.0); break;
  }
  for (float& s : out) s = std::clamp(s, -1.0f, 1.0f);
  return out;
}

}  // namespace desktop
