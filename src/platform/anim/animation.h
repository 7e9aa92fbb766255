// The legacy clip player: named clips of given lengths played on the object at given speeds,
// advancing in game time (a clip stands still while the time scale is 0 and while the
// component is disabled or its object inactive). Headless it keeps the playback state that
// game code paces itself by (isPlaying, time, normalized time).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"

namespace platform {

class Animation;

// What a clip does at its end: kOnce stops and rewinds to 0, kLoop starts over, kPingPong
// runs back and forth, kClampForever holds the last frame and keeps playing.
enum class WrapMode { kOnce, kLoop, kPingPong, kClampForever };

// Playback state of one clip; owned by its Animation and valid as long as it.
class AnimationState {
 public:
  const std::string& name() const { return name_; }
  // Clip length in seconds (> 0).
  float length() const { return length_; }
  // Seconds into the clip.
  float time() const;
  void SetTime(float seconds);
  // time / length; a ping-pong clip counts its back-and-forth passes on.
  float normalizedTime() const;
  void SetNormalizedTime(float fraction);
  // Playback speed multiplier; negative plays backwards.
  float speed() const { return speed_; }
  void SetSpeed(float speed);
  WrapMode wrapMode() const { return wrapMode_; }
  void SetWrapMode(WrapMode mode) { wrapMode_ = mode; }
  // True while the clip plays.
  bool enabled() const;

 private:
  friend class Animation;
  Animation* owner_ = nullptr;
  std::string name_;
  float length_ = 1.0f;
  float time_ = 0.0f;
  float speed_ = 1.0f;
  WrapMode wrapMode_ = WrapMode::kOnce;
  bool playing_ = false;
};

class Animation : public Component {
 public:
  Animation();
  ~Animation() override;

  // Adds (or replaces the length and wrap mode of) a clip. A length that is not above 0 is
  // refused with a log line. The first clip added is the default clip.
  void AddClip(std::string name, float lengthSeconds, WrapMode wrap = WrapMode::kOnce);
  int GetClipCount() const { return static_cast<int>(states_.size()); }
  // The default clip's name ("" when there are no clips).
  const std::string& clip() const { return defaultClip_; }
  void SetClip(std::string name) { defaultClip_ = std::move(name); }

  // Plays the clip and stops every other one. A clip that is already playing goes on from
  // where it is (it is not rewound); a stopped clip plays from its current time, which is 0
  // after it ended or was stopped. False (with a log line) for an unknown clip.
  bool Play(std::string_view name);
  bool Play() { return Play(defaultClip_); }
  // Stops and rewinds every clip, or the named one.
  void Stop();
  void Stop(std::string_view name);
  // True while any clip plays.
  bool isPlaying() const;
  bool IsPlaying(std::string_view name) const;

  // The clip's state; nullptr (with a log line) for an unknown clip.
  AnimationState* operator[](std::string_view name) { return GetState(name); }
  AnimationState* GetState(std::string_view name);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AnimationState;
  // Brings every clip up to the current game time.
  void Sync() const;
  AnimationState* Find(std::string_view name) const;

  std::vector<std::unique_ptr<AnimationState>> states_;
  std::string defaultClip_;
  mutable double lastSync_ = 0.0;
  bool running_ = false;  // enabled and active: the clock advances the clips
};

}  // namespace platform
