// The gun set's animation clips without an editor: each animator state of a gun has a clip of a
// fixed length whose events call the gun's operations at fixed times (data/gun_clips.json). The
// player picks the state from the animator's bools (the first one on, in kStatePriority order),
// plays its clip and raises the events as the clip time passes them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/core.h"

namespace platform {
class Animator;
}

namespace weapons {

class Gun_Controller;

struct GunClipEvent {
  float time = 0.0f;       // seconds into the clip, 0..length
  std::string operation;   // a Gun_Controller operation (see RunGunOperation)
};

struct GunClip {
  std::string state;
  float length = 0.0f;       // seconds, > 0
  bool loop = false;         // starts over at the end; otherwise holds its last frame
  bool interruptible = true;  // another state may start before the end
  std::vector<GunClipEvent> events;  // in time order
};

struct GunClipSet {
  std::string entry;  // the clip played when the gun is switched on
  std::map<std::string, GunClip, std::less<>> clips;
};

using GunClipSets = std::map<std::string, GunClipSet, std::less<>>;

// The animator bools that choose the state, most important first.
extern const std::vector<std::string> kStatePriority;

// Parses and checks the clip table; on error returns nothing and names the source, the clip set,
// the clip and the field in `error`.
std::optional<GunClipSets> ParseGunClips(std::string_view text, std::string_view source,
                                         std::string* error);
// The table built into the program.
const GunClipSets& ShippedGunClips();

// Calls the gun operation named `operation`; false when there is none of that name.
bool RunGunOperation(Gun_Controller& gun, std::string_view operation);

class GunClipPlayer : public platform::Component {
 public:
  std::string clipSet = "rifle";  // a set of ShippedGunClips()
  platform::Ref<Gun_Controller> gun;
  platform::Ref<platform::Animator> animator;

  const std::string& currentState() const { return state_; }
  float clipTime() const { return time_; }

 protected:
  void OnEnable() override;
  void LateUpdate() override;

 private:
  void Play(const std::string& state);
  void Raise(float from, float to);

  const GunClipSet* set_ = nullptr;
  const GunClip* clip_ = nullptr;
  std::string state_;
  float time_ = 0.0f;
  bool finished_ = false;
  bool fresh_ = false;  // started this frame: events at time 0 are still due
};

}  // namespace weapons
