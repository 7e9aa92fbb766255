// Plays the scene's audio sources through SDL audio. Every clip kind is generated once at
// start (synth.h); each frame Update notices sources that started a clip or a one-shot, and
// sets every playing voice's loudness from the source's volume, the listener's volume (the
// settings page's mute sets it to 0) and the distance to the listening camera.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/synth.h"
#include "platform/audio/audio.h"
#include "platform/core/object.h"

namespace desktop {

class SoundOut {
 public:
  // Opens the default output device; null (with one log line saying why, the game then plays
  // silent) when there is none. The sound libraries' own messages go to the log at debug level
  // from the first call on.
  static std::unique_ptr<SoundOut> Open();
  // Opens the device with a given output rate in Hz (Open uses 48000).
  static std::unique_ptr<SoundOut> Open(int rate);
  ~SoundOut();

  // Once per frame, on the main thread.
  void Update();
  // Voices playing now, and the sum of their loudness 0..1 each (for logs and checks).
  int VoiceCount() const;
  float Loudness() const;

 private:
  SoundOut() = default;
  struct Voice {
    const std::vector<float>* samples = nullptr;
    double position = 0.0;  // in samples
    double step = 1.0;      // samples per output sample (the pitch)
    float gain = 0.0f;
    bool loop = false;
    bool main = false;  // the source's own clip (stops with it), not a one-shot
    platform::Ref<platform::AudioSource> source;
  };
  struct Tracked {
    platform::Ref<platform::AudioSource> source;
    int playCount = 0;
  };
  static void Callback(void* self, unsigned char* stream, int length);
  void Mix(float* out, int frames);
  float GainOf(const platform::AudioSource& source) const;

  unsigned device_ = 0;
  int rate_ = 48000;
  std::map<SoundKind, std::vector<float>> clips_;
  std::vector<Voice> voices_;  // guarded by the device lock
  std::vector<Tracked> tracked_;
};

}  // namespace desktop
