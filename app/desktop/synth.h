// Sounds made from nothing: the game's clips are names and lengths, so the front end plays a
// short generated sound for each kind of clip (shots, explosions, clicks, wind, steps, music
// lines). Pure functions; the same kind and rate always give the same samples.
#pragma once

#include <string_view>
#include <vector>

namespace desktop {

enum class SoundKind {
  kShot,       // a sharp noise crack with a fast decay
  kExplosion,  // a long low rumble
  kClick,      // a short high blip (buttons, empty gun, pins)
  kMechanism,  // two clicks (reload, ready)
  kHurt,       // a falling tone
  kStep,       // a soft thud
  kWind,       // filtered noise that loops without a seam
  kMusic,      // a simple synth line that loops without a seam
  kTone,       // anything else: a soft tone
};

// The kind of sound a clip's name calls for ("AK fire" is a shot, "button_click" a click,
// "ambience_wind" wind, names with "music" or "theme" music).
SoundKind KindOfClip(std::string_view name);

// Whether the kind is made to loop (its last sample leads smoothly into the first).
bool Loops(SoundKind kind);

// Mono samples in -1..1 at `sampleRate` (Hz, above 0) lasting the kind's natural length
// (looping kinds: a whole number of bars or cycles of about two to four seconds).
std::vector<float> Synthesize(SoundKind kind, int sampleRate);

}  // namespace desktop
