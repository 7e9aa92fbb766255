/*
 * Keeps an animator's parameters in a map from name to typed value, with the declared defaults in
 * a second map. Writes go through Writable, which creates a missing parameter and refuses one of
 * another kind, while reads go through Find and fall back to false or 0. Ids index a name table
 * shared by the whole process, and each animator caches pointers to its own map entries under
 * them, so whatever replaces those entries must also clear the cache, as Rebind does. A trigger is
 * a stored bool that its reader clears, plus an entry in the history.
 */
#include "platform/anim/animator.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <unordered_map>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/time.h"

namespace platform {
namespace {
// The object's name, for log lines.
std::string OwnerName(const Component* c) {
  // A component without an object is named "?", so that logging a refusal never dereferences null.
  return c->gameObject() ? c->gameObject()->name() : std::string("?");
}
}  // namespace
namespace {

const char* KindName(AnimatorParameterType t) {
  switch (t) {
    case AnimatorParameterType::kFloat:
      return "float";
    case AnimatorParameterType::kInt:
      return "integer";
    case AnimatorParameterType::kBool:
      return "bool";
    case AnimatorParameterType::kTrigger:
      return "trigger";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

}  // namespace

namespace {

// is_transparent, together with std::equal_to<> in the map, lets find take a string_view without
// building a std::string for each lookup.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
// Every name given an id, by id.
std::vector<std::string>& IdNames() {
  // Created at the first call, so ids can be asked for even while other statics are being
  // initialised.
  static std::vector<std::string> names;
  return names;
}

}  // namespace

// Despite the name this is a running number and not a hash: the first name asked for gets 0, the
// next new one 1. An id depends on the order of the calls, so it must not be saved or carried into
// another process.
int Animator::StringToHash(std::string_view name) {
  static std::unordered_map<std::string, int, NameHash, std::equal_to<>> ids;
  if (auto it = ids.find(name); it != ids.end()) return it->second;
  // Taken before the name is appended, so the id equals the name's index in IdNames().
  const int id = static_cast<int>(IdNames().size());
  IdNames().emplace_back(name);
  ids.emplace(std::string(name), id);
  return id;
}

AnimatorParameter* Animator::Find(int id) const {
  assert(id >= 0 && static_cast<size_t>(id) < IdNames().size() && "id not from StringToHash");
  const auto at = static_cast<size_t>(id);
  if (at < byId_.size() && byId_[at]) return byId_[at];
  auto it = params_.find(IdNames()[at]);
  // A miss is not cached, so a parameter created later is still found under its id.
  if (it == params_.end()) return nullptr;
  // Slots for ids not looked up yet hold null: caching id 7 in an empty vector makes 8 slots, 7 of
  // them null.
  if (byId_.size() <= at) byId_.resize(at + 1, nullptr);
  // The map hands out its entries as const here; the id overloads that write are not const.
  byId_[at] = const_cast<AnimatorParameter*>(&it->second);
  return byId_[at];
}

// Serves the usual case from the cache. A parameter that the name path creates here enters the
// cache at the next lookup by id.
AnimatorParameter* Animator::Writable(int id, AnimatorParameterType type) {
  if (AnimatorParameter* p = Find(id)) {
    if (p->type == type) return p;
  }
  // Missing, or of another kind: the name path creates it or logs the refusal.
  return Writable(IdNames()[static_cast<size_t>(id)], type);
}

void Animator::SetBool(int id, bool value) {
  if (auto* p = Writable(id, AnimatorParameterType::kBool)) p->boolValue = value;
}
bool Animator::GetBool(int id) const {
  // A trigger can be read as a bool, and reading does not clear it; writing one through SetBool is
  // refused, because Writable wants the exact kind.
  const AnimatorParameter* p = Find(id);
  return p && (p->type == AnimatorParameterType::kBool ||
               p->type == AnimatorParameterType::kTrigger)
             ? p->boolValue
             : false;
}
float Animator::GetFloat(int id) const {
  const AnimatorParameter* p = Find(id);
  return p && p->type == AnimatorParameterType::kFloat ? p->floatValue : 0.0f;
}

AnimatorParameter* Animator::Find(std::string_view name) {
  auto it = params_.find(name);
  return it == params_.end() ? nullptr : &it->second;
}
const AnimatorParameter* Animator::Find(std::string_view name) const {
  auto it = params_.find(name);
  return it == params_.end() ? nullptr : &it->second;
}

AnimatorParameter* Animator::Writable(std::string_view name, AnimatorParameterType type) {
  if (AnimatorParameter* p = Find(name)) {
    if (p->type == type) return p;
    log::Error("Animator '{}': parameter '{}' is a {}, not a {}; the value is ignored",
               OwnerName(this), name, KindName(p->type), KindName(type));
    return nullptr;
  }
  // The first write fixes the kind; later writes of another kind end in the refusal above.
  AnimatorParameter p;
  p.name = std::string(name);
  p.type = type;
  return &params_.emplace(p.name, p).first->second;
}

void Animator::AddParameter(std::string_view name, AnimatorParameterType type, float defaultValue) {
  // Only earlier declarations are checked. A parameter that a Set call created with another kind
  // is replaced by this declaration.
  if (auto it = defaults_.find(name); it != defaults_.end() && it->second.type != type) {
    log::Error("Animator '{}': parameter '{}' is already declared as a {}; not redeclared as a {}",
               OwnerName(this), name, KindName(it->second.type), KindName(type));
    return;
  }
  AnimatorParameter p;
  p.name = std::string(name);
  p.type = type;
  p.floatValue = type == AnimatorParameterType::kFloat ? defaultValue : 0.0f;
  // The default arrives as a float and loses its fraction here, so 2.7 becomes 2.
  p.intValue = type == AnimatorParameterType::kInt ? static_cast<int>(defaultValue) : 0;
  // A trigger starts unset whatever default is given.
  p.boolValue = type == AnimatorParameterType::kBool && defaultValue != 0.0f;
  defaults_[p.name] = p;
  // The current value is overwritten too, so declaring a parameter after setting it resets it.
  // Assignment reuses an existing map entry, which keeps cached pointers to it valid.
  params_[p.name] = p;
}

void Animator::SetBool(std::string_view name, bool value) {
  if (auto* p = Writable(name, AnimatorParameterType::kBool)) p->boolValue = value;
}
bool Animator::GetBool(std::string_view name) const {
  const AnimatorParameter* p = Find(name);
  return p && (p->type == AnimatorParameterType::kBool ||
               p->type == AnimatorParameterType::kTrigger)
             ? p->boolValue
             : false;
}

void Animator::SetFloat(std::string_view name, float value) {
  // A stored NaN would survive every damped step, since each step adds to the old value.
  if (!std::isfinite(value)) {
    log::Error("Animator '{}': float '{}' given {}, not a number; ignored", OwnerName(this), name,
               value);
    return;
  }
  if (auto* p = Writable(name, AnimatorParameterType::kFloat)) p->floatValue = value;
}

namespace {

// Moves a float parameter by (target - value) x dt / (dampTime + dt).
void Damp(AnimatorParameter& p, float target, float dampTime, float dt) {
  dampTime = std::max(0.0f, dampTime);
  dt = std::max(0.0f, dt);
  float sum = dampTime + dt;
  // With no damping and no time step the division below would be 0 / 0, so the target is taken
  // directly.
  if (sum <= 0.0f) {
    p.floatValue = target;
    return;
  }
  // From 0 towards 10 with dampTime 0.1 and dt 0.02, the step is 10 * 0.02 / 0.12, about 1.67, and
  // the next is about 1.39. The share is at most 1, so the value does not pass the target beyond
  // rounding.
  p.floatValue += (target - p.floatValue) * dt / sum;
}

}  // namespace

void Animator::SetFloat(std::string_view name, float target, float dampTime, float dt) {
  if (!std::isfinite(target) || !std::isfinite(dampTime) || !std::isfinite(dt)) {
    log::Error("Animator '{}': damped float '{}' given target {}, damp time {}, step {}; ignored",
               OwnerName(this), name, target, dampTime, dt);
    return;
  }
  // A parameter that does not exist yet is created at 0 and takes its first step from there.
  if (AnimatorParameter* p = Writable(name, AnimatorParameterType::kFloat)) {
    Damp(*p, target, dampTime, dt);
  }
}

void Animator::SetFloat(int id, float target, float dampTime, float dt) {
  // Checked before Writable, so a refused call does not create the parameter.
  if (!std::isfinite(target) || !std::isfinite(dampTime) || !std::isfinite(dt)) {
    SetFloat(IdNames()[static_cast<size_t>(id)], target, dampTime, dt);  // logs the refusal
    return;
  }
  if (AnimatorParameter* p = Writable(id, AnimatorParameterType::kFloat)) {
    Damp(*p, target, dampTime, dt);
  }
}

float Animator::GetFloat(std::string_view name) const {
  const AnimatorParameter* p = Find(name);
  return p && p->type == AnimatorParameterType::kFloat ? p->floatValue : 0.0f;
}

void Animator::SetInteger(std::string_view name, int value) {
  if (auto* p = Writable(name, AnimatorParameterType::kInt)) p->intValue = value;
}
int Animator::GetInteger(std::string_view name) const {
  const AnimatorParameter* p = Find(name);
  // Another kind reads as 0 without a log line, and reading does not create the parameter.
  return p && p->type == AnimatorParameterType::kInt ? p->intValue : 0;
}

void Animator::SetTrigger(std::string_view name) {
  AnimatorParameter* p = Writable(name, AnimatorParameterType::kTrigger);
  // A refused trigger leaves no history entry, so the history holds only triggers that were really
  // set.
  if (!p) return;
  p->boolValue = true;
  // Entries stand in firing order, which PageSlide relies on to find the later of two triggers.
  // Setting a trigger twice before it is read adds two entries but is consumed once.
  triggerHistory_.push_back({std::string(name), Time::frameCount()});
}

void Animator::ResetTrigger(std::string_view name) {
  // Goes through Writable, so resetting an unknown name creates it as an unset trigger. The
  // history entry of an earlier SetTrigger remains.
  if (auto* p = Writable(name, AnimatorParameterType::kTrigger)) p->boolValue = false;
}

bool Animator::IsTriggerSet(std::string_view name) const {
  const AnimatorParameter* p = Find(name);
  return p && p->type == AnimatorParameterType::kTrigger && p->boolValue;
}

bool Animator::ConsumeTrigger(std::string_view name) {
  // Uses Find and not Writable, so a reader can poll every frame for a trigger that was never set
  // without creating it or logging. Of two readers, only the first gets true.
  AnimatorParameter* p = Find(name);
  if (!p || p->type != AnimatorParameterType::kTrigger || !p->boolValue) return false;
  p->boolValue = false;
  return true;
}

std::vector<AnimatorParameter> Animator::parameters() const {
  std::vector<AnimatorParameter> out;
  out.reserve(params_.size());
  // The entries are copied, so the result is a snapshot that later changes do not reach; the map's
  // key order gives the sorting.
  for (const auto& [n, p] : params_) out.push_back(p);
  return out;
}

void Animator::SetLayerWeight(int layer, float weight) {
  // Tested before the base layer is passed over, so a non-finite weight for layer 0 is still
  // reported.
  if (layer < 0 || !std::isfinite(weight)) {
    log::Error("Animator '{}': layer {} weight {} is not a valid layer and weight; ignored",
               OwnerName(this), layer, weight);
    return;
  }
  if (layer == 0) return;  // the base layer always weighs 1
  // Out-of-range weights are clamped and not refused: 1.5 is stored as 1.
  layerWeights_[layer] = mathf::Clamp01(weight);
}

float Animator::GetLayerWeight(int layer) const {
  if (layer == 0) return 1.0f;
  auto it = layerWeights_.find(layer);
  return it == layerWeights_.end() ? 0.0f : it->second;
}

void Animator::Rebind() {
  // Copies the defaults, so later writes leave the declared values untouched. Playback speed and
  // the root motion flag are not parameters and keep their values.
  params_ = defaults_;
  byId_.clear();  // the entries they pointed at are gone
  layerWeights_.clear();
  ++rebindCount_;
}

}  // namespace platform
