// Sound as state: clips with a length, sources that play them, and the listener's global
// volume. There is no sound device; sources keep their play state and position so game code
// can pace itself (footsteps wait for the last one to end) and the front end could play them.
//
// Sources advance in real (unscaled) time, as the engine's audio does: pausing the game with a
// time scale of 0 does not stop sounds. AudioListener::SetPause(true) stands every source still
// (except those that ignore the listener's pause) until it is lifted; AudioSource::Pause stops
// one.
#pragma once

#include <memory>
#include <string>

#include "platform/core/component.h"

namespace platform {

// A sound: a name and a length in seconds (> 0). Shared between sources.
struct AudioClip {
  std::string name;
  float length = 0.0f;
};

// Makes a clip; a length that is not above 0 logs an error and gives a clip of 0.1 s.
std::shared_ptr<AudioClip> MakeAudioClip(std::string name, float lengthSeconds);

class AudioListener {
 public:
  // Global volume 0..1 (clamped) applied to every source; process-wide, 1 at start.
  static float volume();
  static void SetVolume(float volume);
  static bool pause();
  static void SetPause(bool paused);
};

class AudioSource : public Component {
 public:
  AudioSource();
  ~AudioSource() override;

  const std::shared_ptr<AudioClip>& clip() const { return clip_; }
  // Changing the clip stops the source and rewinds it.
  void SetClip(std::shared_ptr<AudioClip> clip);
  bool loop() const { return loop_; }
  void SetLoop(bool loop);
  // A muted source plays on silently.
  bool mute() const { return mute_; }
  void SetMute(bool mute) { mute_ = mute; }
  // 0..1, clamped.
  float volume() const { return volume_; }
  void SetVolume(float volume);
  // Playback rate; the clip lasts length / pitch seconds. Kept within 0.01..3.
  float pitch() const { return pitch_; }
  void SetPitch(float pitch);
  // Metres: full volume within minDistance, fading out to maxDistance.
  float minDistance() const { return minDistance_; }
  float maxDistance() const { return maxDistance_; }
  void SetMinDistance(float metres);
  void SetMaxDistance(float metres);
  bool playOnAwake() const { return playOnAwake_; }
  void SetPlayOnAwake(bool on) { playOnAwake_ = on; }
  bool ignoreListenerPause() const { return ignoreListenerPause_; }
  void SetIgnoreListenerPause(bool on) { ignoreListenerPause_ = on; }
  // Volume the listener would hear before distance: 0 when muted.
  float effectiveVolume() const;

  // Position in the clip in seconds, 0..length.
  float time() const;
  // Moves the position (clamped to the clip); a following Play starts from there.
  void SetTime(float seconds);

  // Plays the clip from the position set by SetTime since the last Play, else from the start
  // (a playing source restarts). Without a clip: a log line and nothing plays.
  void Play();
  // Plays `clip` once over whatever this source plays, without changing clip(); isPlaying is
  // true until the longest one-shot ends. A null clip logs an error.
  void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1.0f);
  // Stops the clip and every one-shot and rewinds.
  void Stop();
  void Pause();
  void UnPause();
  // True while the clip or a one-shot plays (also while muted); a non-looping clip stops once
  // its length has played at the source's pitch.
  bool isPlaying() const;
  // Number of Play and PlayOneShot calls, and the name of the last clip started, for tests.
  int playCount() const { return playCount_; }
  const std::string& lastPlayedClip() const { return lastPlayed_; }

  // Brings the position up to the listener's clock (used by the listener's pause).
  void Sync() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool Advancing() const;

  std::shared_ptr<AudioClip> clip_;
  bool loop_ = false, mute_ = false, playOnAwake_ = false, ignoreListenerPause_ = false;
  float volume_ = 1.0f, pitch_ = 1.0f, minDistance_ = 1.0f, maxDistance_ = 500.0f;
  mutable double position_ = 0.0;     // seconds into the clip
  mutable double oneShotLeft_ = 0.0;  // clip seconds the longest one-shot still plays
  mutable bool playing_ = false;
  bool paused_ = false;
  bool timeSet_ = false;  // SetTime since the last Play
  bool running_ = false;  // enabled and active
  mutable double lastSync_ = 0.0;
  int playCount_ = 0;
  std::string lastPlayed_;
};

}  // namespace platform
