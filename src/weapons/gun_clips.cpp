/*
 * Checks the table of gun animation clips and plays it, calling gun operations as clip time passes
 * their events. ParseGunClips builds the sets and refuses states and operations that the two
 * tables here do not list, so playback can look them up without further checks. OnEnable picks a
 * set and starts its entry clip; LateUpdate then chooses the state, advances the time and lets
 * Raise call the operations through RunGunOperation. Until OnEnable has found a set, LateUpdate
 * does nothing.
 */
#include "weapons/gun_clips.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <utility>

#include "platform/anim/animator.h"
#include "platform/core/shipped_data.h"
#include "weapons/gun_controller.h"

namespace data {
extern const char kGunClipsJson[];
}

namespace weapons {

using namespace platform;

// The order decides which state wins when several bools are on: with Reload and Fire both set,
// Reload plays because it stands earlier. A clip's state must also appear here, or the parser
// refuses it.
const std::vector<std::string> kStatePriority = {
    "PutAway",  "Select",   "GrenadeThrow", "MeleeAttack", "EmptyReload", "Reload",
    "ReloadLoop", "EndReload", "AlternateTo", "AlternateFrom", "AltToAndFrom", "AltZoomFire",
    "ZoomFire", "AltFire",  "Fire",         "DryFire",     "ZoomMove",    "ZoomIdle",
    "FastMove", "Move",     "Idle"};

namespace {

using Operation = void (Gun_Controller::*)();

// The parser checks event names against this same table, so an operation must be listed here
// before clip data can use it. std::less<> lets RunGunOperation search with a string_view without
// building a string.
const std::map<std::string, Operation, std::less<>>& Operations() {
  static const std::map<std::string, Operation, std::less<>> table = {
      {"PlayFireSound", &Gun_Controller::PlayFireSound},
      {"PlayReloadPart1Sound", &Gun_Controller::PlayReloadPart1Sound},
      {"PlayReloadPart2Sound", &Gun_Controller::PlayReloadPart2Sound},
      {"PlayReloadPart3Sound", &Gun_Controller::PlayReloadPart3Sound},
      {"PlayReloadPart4Sound", &Gun_Controller::PlayReloadPart4Sound},
      {"PlayReloadPart5Sound", &Gun_Controller::PlayReloadPart5Sound},
      {"PlayReloadPart6Sound", &Gun_Controller::PlayReloadPart6Sound},
      {"PlayReloadPart7Sound", &Gun_Controller::PlayReloadPart7Sound},
      {"PlayReloadPart8Sound", &Gun_Controller::PlayReloadPart8Sound},
      {"PlayCockSound", &Gun_Controller::PlayCockSound},
      {"PlayMeleeSound", &Gun_Controller::PlayMeleeSound},
      {"PlayPutawaySound", &Gun_Controller::PlayPutawaySound},
      {"PlayRetrieveSound", &Gun_Controller::PlayRetrieveSound},
      {"PlaySwitchSound", &Gun_Controller::PlaySwitchSound},
      {"PlayBoltPart1Sound", &Gun_Controller::PlayBoltPart1Sound},
      {"PlayBoltPart2Sound", &Gun_Controller::PlayBoltPart2Sound},
      {"PlayFlapPart1Sound", &Gun_Controller::PlayFlapPart1Sound},
      {"PlayFlapPart2Sound", &Gun_Controller::PlayFlapPart2Sound},
      {"PlaySlideSound", &Gun_Controller::PlaySlideSound},
      {"PlayRemovingSafetyPin", &Gun_Controller::PlayRemovingSafetyPin},
      {"PlayThrow", &Gun_Controller::PlayThrow},
      {"AddSingleFireEffects", &Gun_Controller::AddSingleFireEffects},
      {"HitTargetWhenZoomed", &Gun_Controller::HitTargetWhenZoomed},
      {"ThrowGrenade", &Gun_Controller::ThrowGrenade},
      {"AddProjectile", &Gun_Controller::AddProjectile},
      {"AutoFireAmmoCounter", &Gun_Controller::AutoFireAmmoCounter},
      {"SingleFireAmmoCounter", &Gun_Controller::SingleFireAmmoCounter},
      {"AddAmmo", &Gun_Controller::AddAmmo},
      {"AddShotgunAmmo", &Gun_Controller::AddShotgunAmmo},
      {"DisableSelectAnim", &Gun_Controller::DisableSelectAnim},
      {"AltFireToIdle", &Gun_Controller::AltFireToIdle},
      {"AltZoomFireToIdle", &Gun_Controller::AltZoomFireToIdle},
      {"ReloadToIdle", &Gun_Controller::ReloadToIdle},
      {"PlayReloadLoop", &Gun_Controller::PlayReloadLoop},
      {"EndReloadToIdle", &Gun_Controller::EndReloadToIdle},
      {"AltToChangeLayerWeight", &Gun_Controller::AltToChangeLayerWeight},
      {"AltFromChangeLayerWeight", &Gun_Controller::AltFromChangeLayerWeight},
      {"ShowCollimator", &Gun_Controller::ShowCollimator},
      {"HideCollimator", &Gun_Controller::HideCollimator},
      {"PlayFootsteps", &Gun_Controller::PlayFootsteps},
  };
  return table;
}

bool KnownState(std::string_view state) {
  for (const auto& s : kStatePriority) {
    if (s == state) return true;
  }
  return false;
}

}  // namespace

bool RunGunOperation(Gun_Controller& gun, std::string_view operation) {
  const auto& table = Operations();
  auto it = table.find(operation);
  if (it == table.end()) return false;
  (gun.*(it->second))();
  return true;
}

std::optional<GunClipSets> ParseGunClips(std::string_view text, std::string_view source,
                                         std::string* error) {
  using nlohmann::json;
  auto fail = [&](const std::string& where, const std::string& what) -> std::optional<GunClipSets> {
    if (error) *error = std::string(source) + ": " + where + ": " + what;
    return std::nullopt;
  };
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return fail("document", "not a JSON object");
  GunClipSets sets;
  for (auto& [setName, setJson] : doc.items()) {
    // Names starting with an underscore are skipped before the checks, so their values may be of
    // any type.
    if (setName.starts_with("_")) continue;
    if (!setJson.is_object()) return fail(setName, "not an object");
    GunClipSet set;
    if (!setJson.contains("entry") || !setJson["entry"].is_string()) {
      return fail(setName, "\"entry\" missing or not a text");
    }
    set.entry = setJson["entry"].get<std::string>();
    if (!setJson.contains("clips") || !setJson["clips"].is_array()) {
      return fail(setName, "\"clips\" missing or not a list");
    }
    for (size_t i = 0; i < setJson["clips"].size(); ++i) {
      const json& c = setJson["clips"][i];
      const std::string where = setName + ".clips[" + std::to_string(i) + "]";
      if (!c.is_object()) return fail(where, "not an object");
      GunClip clip;
      if (!c.contains("state") || !c["state"].is_string()) return fail(where, "\"state\" missing");
      clip.state = c["state"].get<std::string>();
      if (!KnownState(clip.state)) return fail(where + ".state", "unknown state " + clip.state);
      if (!c.contains("length") || !c["length"].is_number() || c["length"].get<float>() <= 0.0f) {
        return fail(where + ".length", "missing or not above 0");
      }
      clip.length = c["length"].get<float>();
      if (!c.contains("loop") || !c["loop"].is_boolean()) return fail(where + ".loop", "missing");
      clip.loop = c["loop"].get<bool>();
      if (c.contains("interruptible")) {
        if (!c["interruptible"].is_boolean()) return fail(where + ".interruptible", "not true/false");
        clip.interruptible = c["interruptible"].get<bool>();
      }
      if (!c.contains("events") || !c["events"].is_array()) return fail(where + ".events", "missing");
      // Starting at 0 also refuses negative times. Equal times are allowed and keep their order:
      // in a clip of length 1, times 0, 0.4, 0.4 and 1 pass, while 0.4 followed by 0.3 fails.
      float last = 0.0f;
      for (size_t e = 0; e < c["events"].size(); ++e) {
        const json& ev = c["events"][e];
        const std::string at = where + ".events[" + std::to_string(e) + "]";
        if (!ev.is_array() || ev.size() != 2 || !ev[0].is_number() || !ev[1].is_string()) {
          return fail(at, "not a [time, operation] pair");
        }
        GunClipEvent event{ev[0].get<float>(), ev[1].get<std::string>()};
        if (event.time < last || event.time > clip.length) {
          return fail(at, "time out of order or beyond the clip's length");
        }
        if (!Operations().contains(event.operation)) {
          return fail(at, "unknown operation " + event.operation);
        }
        last = event.time;
        clip.events.push_back(std::move(event));
      }
      if (!set.clips.emplace(clip.state, clip).second) return fail(where, "state given twice");
    }
    // OnEnable plays the entry without asking whether its clip exists; this check guarantees that
    // it does.
    if (!set.clips.contains(set.entry)) return fail(setName + ".entry", "names no clip");
    sets.emplace(setName, std::move(set));
  }
  return sets;
}

const GunClipSets& ShippedGunClips() {
  static const GunClipSets sets = ParseShippedOrStop<GunClipSets>(
      ParseGunClips, data::kGunClipsJson, "gun_clips.json (shipped)");
  return sets;
}

void GunClipPlayer::OnEnable() {
  const GunClipSets& sets = ShippedGunClips();
  auto it = sets.find(clipSet);
  // set_ and clip_ point into the static table of ShippedGunClips, which is not changed once
  // built, so they need no owner here.
  set_ = it == sets.end() ? nullptr : &it->second;
  if (!set_) {
    log::Error("{}: no gun clip set \"{}\"", gameObject()->name(), clipSet);
    return;
  }
  Play(set_->entry);
}

// Needs a non-null set_. Setting fresh_ makes events at time 0 due; without it Raise would skip
// them, as it normally leaves out the start of its range.
void GunClipPlayer::Play(const std::string& state) {
  auto it = set_->clips.find(state);
  clip_ = it == set_->clips.end() ? nullptr : &it->second;
  state_ = state;
  time_ = 0.0f;
  finished_ = false;
  fresh_ = true;
}

// Successive ranges share an end point, which belongs to the earlier one. With frames of 0.02 s, a
// new clip covers [0, 0.02] and then (0.02, 0.04], so an event at 0.02 is called once.
void GunClipPlayer::Raise(float from, float to) {
  if (!clip_ || !gun) return;
  const GunClip* clip = clip_;
  for (const GunClipEvent& e : clip->events) {
    // Each event is due once: in (from, to], or [from, to] on the clip's first frame.
    const bool due = (fresh_ ? e.time >= from : e.time > from) && e.time <= to;
    if (due) RunGunOperation(*gun, e.operation);
  }
}

void GunClipPlayer::LateUpdate() {
  if (!set_) return;
  if (animator) {
    std::string desired;
    for (const std::string& s : kStatePriority) {
      // A bool whose state has no clip in this set is passed over, so a lower state that has one
      // can still be chosen.
      if (animator->GetBool(s) && set_->clips.contains(s)) {
        desired = s;
        break;
      }
    }
    // A clip that is not interruptible holds its state until finished_ is set. A looping clip does
    // not set it, so a loop marked this way is left only when OnEnable starts the entry again.
    const bool mayLeave = !clip_ || clip_->interruptible || finished_;
    // The current state is not restarted while its bool stays on: a finished Fire clip holds its
    // end until another state has played. With no usable bool on, the present clip simply goes on.
    if (!desired.empty() && desired != state_ && mayLeave) Play(desired);
  }
  if (!clip_ || finished_) return;
  const float dt = Time::deltaTime();
  const float from = time_;
  float to = time_ + dt;
  if (to >= clip_->length) {
    // The tail must be raised before the time wraps, or its events would be lost. In a loop of
    // length 1 at time 0.9 with a frame of 0.25, this covers (0.9, 1], then the wrapped part
    // covers [0, 0.15] and time_ becomes 0.15.
    Raise(from, clip_->length);
    fresh_ = false;
    if (clip_->loop) {
      to -= clip_->length;
      fresh_ = true;  // the start of the next round is due again
      Raise(0.0f, to);
      fresh_ = false;
      time_ = to;
    } else {
      time_ = clip_->length;
      // From here on no more events are raised, and the next LateUpdate may move to another state
      // even if the clip was not interruptible.
      finished_ = true;
    }
  } else {
    Raise(from, to);
    fresh_ = false;
    time_ = to;
  }
}

}  // namespace weapons
