/*
 * Keeps sound as timed state with no device behind it: a source holds its position in the clip and
 * the seconds left of its longest one-shot, and Sync moves both forward by the real time since the
 * last call. Nothing ticks here; readers such as isPlaying and time call Sync first, as do the
 * setters that change how time counts. The listener's volume and pause flag are shared by the
 * sources, which register themselves in one list so that a listener pause can reach them. A source
 * advances only between OnEnable and OnDisable.
 */
#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/time.h"

namespace platform {
namespace {
// The object's name, for log lines.
std::string OwnerName(const Component* c) {
  return c->gameObject() ? c->gameObject()->name() : std::string("?");
}
}  // namespace
namespace {

float gListenerVolume = 1.0f;
bool gListenerPause = false;
// Float frame steps do not sum exactly; an end within a microsecond counts as reached.
constexpr double kEndSlack = 1e-6;

// Every live source, so the listener's pause can settle their positions first.
std::vector<AudioSource*>& Sources() {
  static std::vector<AudioSource*> sources;
  return sources;
}

}  // namespace

std::shared_ptr<AudioClip> MakeAudioClip(std::string name, float lengthSeconds) {
  // Written as a negated test so that NaN fails it too. The length has to stay above 0 because a
  // looping source takes its position modulo the length.
  if (!(lengthSeconds > 0.0f) || !std::isfinite(lengthSeconds)) {
    log::Error("AudioClip '{}': length {} s is not above 0; the clip lasts 0.1 s", name,
               lengthSeconds);
    lengthSeconds = 0.1f;
  }
  return std::make_shared<AudioClip>(AudioClip{std::move(name), lengthSeconds});
}

float AudioListener::volume() { return gListenerVolume; }
void AudioListener::SetVolume(float volume) {
  if (!std::isfinite(volume)) {
    log::Error("AudioListener: volume {} is not a number; kept {}", volume, gListenerVolume);
    return;
  }
  gListenerVolume = mathf::Clamp01(volume);
}
bool AudioListener::pause() { return gListenerPause; }
void AudioListener::SetPause(bool paused) {
  // Positions are settled under the old flag, which Advancing reads. Flipping it first would lose
  // the time played since the last Sync when pausing, and count the silent stretch as played when
  // the pause is lifted.
  for (AudioSource* s : Sources()) s->Sync();
  gListenerPause = paused;
}

AudioSource::AudioSource() { Sources().push_back(this); }
AudioSource::~AudioSource() { std::erase(Sources(), this); }

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
  Stop();
  clip_ = std::move(clip);
}

void AudioSource::SetLoop(bool loop) {
  // Time already elapsed is judged by the old setting: a clip that ran past its end before looping
  // was turned on has stopped, not wrapped.
  Sync();
  loop_ = loop;
}

void AudioSource::SetVolume(float volume) {
  if (!std::isfinite(volume)) {
    log::Error("AudioSource '{}': volume {} is not a number; kept {}", OwnerName(this), volume,
               volume_);
    return;
  }
  volume_ = mathf::Clamp01(volume);
}

void AudioSource::SetPitch(float pitch) {
  if (!std::isfinite(pitch)) {
    log::Error("AudioSource '{}': pitch {} is not a number; kept {}", OwnerName(this), pitch,
               pitch_);
    return;
  }
  // Sync multiplies the whole elapsed span by the current pitch, so the span so far must be
  // settled at the old one.
  Sync();
  pitch_ = std::clamp(pitch, 0.01f, 3.0f);
}

void AudioSource::SetMinDistance(float metres) {
  if (!(metres >= 0.0f)) {
    log::Error("AudioSource '{}': min distance {} is negative; kept {}", OwnerName(this), metres,
               minDistance_);
    return;
  }
  minDistance_ = metres;
  // Keeps max at or above min: with 1 and 500, a minimum of 600 makes both 600.
  maxDistance_ = std::max(maxDistance_, metres);
}

void AudioSource::SetMaxDistance(float metres) {
  if (!(metres >= minDistance_)) {
    log::Error("AudioSource '{}': max distance {} is below the min distance {}; kept {}",
               OwnerName(this), metres, minDistance_, maxDistance_);
    return;
  }
  maxDistance_ = metres;
}

float AudioSource::effectiveVolume() const {
  return mute_ ? 0.0f : volume_ * AudioListener::volume();
}

float AudioSource::time() const {
  Sync();
  return static_cast<float>(position_);
}

void AudioSource::SetTime(float seconds) {
  Sync();
  if (!std::isfinite(seconds)) {
    log::Error("AudioSource '{}': time {} is not a number; ignored", OwnerName(this), seconds);
    return;
  }
  float length = clip_ ? clip_->length : 0.0f;
  position_ = std::clamp(seconds, 0.0f, length);
  timeSet_ = true;
}

void AudioSource::Play() {
  Sync();
  if (!clip_) {
    log::Error("AudioSource '{}': Play without a clip; nothing plays", OwnerName(this));
    return;
  }
  // A position chosen with SetTime serves one Play; the next Play without a new SetTime starts at
  // 0 again.
  if (!timeSet_) position_ = 0.0;
  timeSet_ = false;
  playing_ = true;
  paused_ = false;
  ++playCount_;
  lastPlayed_ = clip_->name;
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
  Sync();
  if (!clip) {
    log::Error("AudioSource '{}': PlayOneShot without a clip; nothing plays", OwnerName(this));
    return;
  }
  (void)volumeScale;  // no mixer headless; the scale only matters to a front end
  // One-shots share a single countdown: with 0.5 s left, a 0.3 s clip leaves it at 0.5 and a 2 s
  // clip raises it to 2.
  oneShotLeft_ = std::max(oneShotLeft_, static_cast<double>(clip->length));
  ++playCount_;
  lastPlayed_ = clip->name;
}

void AudioSource::Stop() {
  Sync();
  playing_ = false;
  paused_ = false;
  position_ = 0.0;
  oneShotLeft_ = 0.0;
  timeSet_ = false;
}

void AudioSource::Pause() {
  Sync();
  paused_ = true;
}

void AudioSource::UnPause() {
  Sync();
  paused_ = false;
}

bool AudioSource::isPlaying() const {
  Sync();
  return (playing_ && !paused_) || oneShotLeft_ > kEndSlack;
}

void AudioSource::OnEnable() {
  // The clock restarts here so that time spent switched off is not counted.
  lastSync_ = Time::unscaledTime();
  running_ = true;
  if (playOnAwake_ && clip_) Play();
}

void AudioSource::OnDisable() {
  // Switching a source off, or its object, stops its sound.
  Stop();
  running_ = false;
}

bool AudioSource::Advancing() const {
  return running_ && !paused_ && !(AudioListener::pause() && !ignoreListenerPause_);
}

void AudioSource::Sync() const {
  double now = Time::unscaledTime();
  double elapsed = Advancing() ? (now - lastSync_) * pitch_ : 0.0;
  // The clock moves even while the source stands still, so a paused stretch is discarded instead
  // of being added on resuming.
  lastSync_ = now;
  if (elapsed <= 0.0) return;
  oneShotLeft_ = std::max(0.0, oneShotLeft_ - elapsed);
  if (!playing_ || !clip_) return;
  double length = clip_->length;
  position_ += elapsed;
  if (loop_) {
    // Carries the overshoot into the next round: a 0.4 s clip at 0.3 s that advances 0.25 s lands
    // at 0.15 s, and several rounds in one step work too.
    position_ = std::fmod(position_, length);
  } else if (position_ >= length - kEndSlack) {
    playing_ = false;
    position_ = 0.0;
  }
}

}  // namespace platform
