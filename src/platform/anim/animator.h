// The animation state machine's parameters as game code drives them. Headless there is no
// state graph: the animator keeps the parameters (bools, floats, integers, triggers), its flags
// and layer weights, and records what was asked of it, so tests and the front end can read it.
//
// Parameters need no declaration: the first Set creates one of that kind (AddParameter gives a
// default instead). Setting a parameter as another kind than it has is refused with a log line;
// reading a parameter that was never set gives false/0 without a log line.
//
// Triggers: SetTrigger sets one and it stays set until a reader consumes it (ConsumeTrigger,
// the way a state transition would) or ResetTrigger clears it. Every SetTrigger is also
// appended to triggerHistory().
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"

namespace platform {

enum class AnimatorParameterType { kFloat, kInt, kBool, kTrigger };

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::kFloat;
  float floatValue = 0.0f;
  int intValue = 0;
  bool boolValue = false;  // bools and triggers
};

struct TriggerRecord {
  std::string name;
  uint64_t frame = 0;  // Time::frameCount() when it was set
};

class Animator : public Component {
 public:
  // A parameter name as a number, for calls made every frame: the same name always gives the
  // same id (>= 0) in this process. The id overloads below act exactly as the name ones.
  static int StringToHash(std::string_view name);
  void SetBool(int id, bool value);
  bool GetBool(int id) const;
  void SetFloat(int id, float target, float dampTime, float dt);
  float GetFloat(int id) const;

  // Declares a parameter with its default (what Rebind returns it to). Declaring a name twice
  // with another kind is refused with a log line.
  void AddParameter(std::string_view name, AnimatorParameterType type, float defaultValue = 0.0f);

  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  // Damped: moves the value by (target − value) × dt / (dampTime + dt). dampTime and dt are
  // seconds; negative values count as 0, and both 0 sets the target.
  void SetFloat(std::string_view name, float target, float dampTime, float dt);
  float GetFloat(std::string_view name) const;
  void SetInteger(std::string_view name, int value);
  int GetInteger(std::string_view name) const;
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  // True while set.
  bool IsTriggerSet(std::string_view name) const;
  // Returns whether the trigger was set and clears it.
  bool ConsumeTrigger(std::string_view name);

  // Every parameter, sorted by name.
  std::vector<AnimatorParameter> parameters() const;
  const std::vector<TriggerRecord>& triggerHistory() const { return triggerHistory_; }
  void ClearTriggerHistory() { triggerHistory_.clear(); }

  // The animation moves the object (the jump clip carries the body) when on.
  bool applyRootMotion() const { return applyRootMotion_; }
  void SetApplyRootMotion(bool on) { applyRootMotion_ = on; }
  // Playback speed multiplier.
  float speed() const { return speed_; }
  void SetSpeed(float speed) { speed_ = speed; }
  // Weight 0..1 (clamped) of layer `layer` (>= 0; the base layer 0 stays at 1). Unset layers
  // weigh 0 except the base layer.
  void SetLayerWeight(int layer, float weight);
  float GetLayerWeight(int layer) const;

  // Back to the declared defaults: parameters not declared are removed, triggers cleared, layer
  // weights reset. The trigger history is kept.
  void Rebind();
  // Number of Rebind calls, for tests.
  int rebindCount() const { return rebindCount_; }

 private:
  AnimatorParameter* Find(std::string_view name);
  const AnimatorParameter* Find(std::string_view name) const;
  // The parameter to write as `type`, created when missing; null (after a log line) when it
  // exists with another kind.
  AnimatorParameter* Writable(std::string_view name, AnimatorParameterType type);
  AnimatorParameter* Writable(int id, AnimatorParameterType type);
  // The parameter of an id, looked up by name once and then kept in byId_.
  AnimatorParameter* Find(int id) const;

  std::map<std::string, AnimatorParameter, std::less<>> params_;
  std::map<std::string, AnimatorParameter, std::less<>> defaults_;
  // Parameters by id; pointers into params_, whose entries stay put until Rebind replaces them.
  mutable std::vector<AnimatorParameter*> byId_;
  std::map<int, float> layerWeights_;
  std::vector<TriggerRecord> triggerHistory_;
  bool applyRootMotion_ = false;
  float speed_ = 1.0f;
  int rebindCount_ = 0;
};

}  // namespace platform
