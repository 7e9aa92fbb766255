/*
 * Keeps clip playback up to date on demand instead of every frame. Reading a time or changing a
 * state first calls Sync, which moves each playing clip by the game time since the last Sync. Code
 * that changes speed, time, length or the playing flag must therefore sync first, so that the time
 * already passed counts under the old values. OnEnable and OnDisable mark the stretches in which
 * time counts.
 */
#include "platform/anim/animation.h"

#include <algorithm>
#include <cmath>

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

float AnimationState::time() const {
  owner_->Sync();
  return time_;
}

void AnimationState::SetTime(float seconds) {
  // Without this, time that passed before the call would be added to the new value at the next
  // read: set to 2 s, 0.4 s after the last sync, the clip would read 2.4 s.
  owner_->Sync();
  if (!std::isfinite(seconds)) {
    log::Error("Animation clip '{}': time {} is not a number; ignored", name_, seconds);
    return;
  }
  time_ = seconds;
}

// AddClip refuses lengths that are not above 0, so this never divides by zero.
float AnimationState::normalizedTime() const { return time() / length_; }
void AnimationState::SetNormalizedTime(float fraction) { SetTime(fraction * length_); }

void AnimationState::SetSpeed(float speed) {
  // Two seconds played at speed 1 must stay 2 s when the speed becomes 3, not turn into 6.
  owner_->Sync();
  if (!std::isfinite(speed)) {
    log::Error("Animation clip '{}': speed {} is not a number; ignored", name_, speed);
    return;
  }
  speed_ = speed;
}

bool AnimationState::enabled() const {
  owner_->Sync();
  return playing_;
}

Animation::Animation() = default;
Animation::~Animation() = default;

void Animation::AddClip(std::string name, float lengthSeconds, WrapMode wrap) {
  // Written as a negation so that NaN fails too, since every comparison with it is false.
  if (!(lengthSeconds > 0.0f) || !std::isfinite(lengthSeconds)) {
    log::Error("Animation '{}': clip '{}' has length {}; a clip must last more than 0 s",
               OwnerName(this), name, lengthSeconds);
    return;
  }
  Sync();
  // The state object is kept, so pointers handed out by GetState stay valid, and its time, speed
  // and playing flag carry on.
  if (AnimationState* s = Find(name)) {
    s->length_ = lengthSeconds;
    s->wrapMode_ = wrap;
    return;
  }
  auto state = std::make_unique<AnimationState>();
  state->owner_ = this;
  state->name_ = name;
  state->length_ = lengthSeconds;
  state->wrapMode_ = wrap;
  states_.push_back(std::move(state));
  if (defaultClip_.empty()) defaultClip_ = std::move(name);
}

AnimationState* Animation::Find(std::string_view name) const {
  for (const auto& s : states_) {
    if (s->name_ == name) return s.get();
  }
  return nullptr;
}

AnimationState* Animation::GetState(std::string_view name) {
  AnimationState* s = Find(name);
  if (!s) log::Error("Animation '{}': no clip named '{}'", OwnerName(this), name);
  return s;
}

bool Animation::Play(std::string_view name) {
  Sync();
  AnimationState* target = Find(name);
  // Checked before anything is stopped, so an unknown name leaves the current clip playing.
  if (!target) {
    log::Error("Animation '{}': cannot play '{}', no such clip", OwnerName(this), name);
    return false;
  }
  for (auto& s : states_) {
    if (s.get() != target && s->playing_) {
      s->playing_ = false;
      s->time_ = 0.0f;
    }
  }
  target->playing_ = true;
  return true;
}

void Animation::Stop() {
  Sync();
  for (auto& s : states_) {
    s->playing_ = false;
    s->time_ = 0.0f;
  }
}

void Animation::Stop(std::string_view name) {
  Sync();
  if (AnimationState* s = Find(name)) {
    s->playing_ = false;
    s->time_ = 0.0f;
  }
}

bool Animation::isPlaying() const {
  // Syncing first lets a kOnce clip whose end has passed report itself as stopped.
  Sync();
  for (const auto& s : states_) {
    if (s->playing_) return true;
  }
  return false;
}

bool Animation::IsPlaying(std::string_view name) const {
  Sync();
  AnimationState* s = Find(name);
  return s && s->playing_;
}

void Animation::OnEnable() {
  // Restarts the clock, so the time spent disabled is not added to the clips.
  lastSync_ = Time::time();
  running_ = true;
}

void Animation::OnDisable() {
  // Must come before running_ is cleared, or the last active stretch would be lost.
  Sync();
  running_ = false;
}

void Animation::Sync() const {
  double now = Time::time();
  double elapsed = running_ ? now - lastSync_ : 0.0;
  lastSync_ = now;
  if (elapsed <= 0.0) return;
  for (const auto& sp : states_) {
    AnimationState& s = *sp;
    if (!s.playing_) continue;
    // Summed in double so that pacing by clip length is not lost to float steps.
    double t = s.time_ + elapsed * s.speed_;
    // Float frame steps do not sum exactly; an end within a microsecond counts as reached.
    constexpr double kEndSlack = 1e-6;
    switch (s.wrapMode_) {
      case WrapMode::kOnce:
        // The sign of the speed decides which end counts. A backward clip started at time 0 ends
        // at the next sync, so set its time first.
        if ((s.speed_ > 0 && t >= s.length_ - kEndSlack) || (s.speed_ < 0 && t <= kEndSlack)) {
          s.playing_ = false;
          t = 0.0;
        }
        break;
      case WrapMode::kLoop:
        // fmod keeps the sign of t, hence the correction: with length 2, 5.5 gives 1.5, and -0.5
        // becomes 1.5.
        t = std::fmod(t, static_cast<double>(s.length_));
        if (t < 0) t += s.length_;
        break;
      case WrapMode::kPingPong:
        // The time is left unfolded: with length 2, a time of 5 reads as 2.5 passes.
        break;
      case WrapMode::kClampForever:
        t = std::clamp(t, 0.0, static_cast<double>(s.length_));
        break;
    }
    s.time_ = static_cast<float>(t);
  }
}

}  // namespace platform
