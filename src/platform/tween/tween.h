// The tweening package: moves, scales and fades an object over time from a table of named
// values, e.g.
//
//   Tween::MoveFrom(popUp, TweenArgs().Set("y", 1000.0f).Set("time", 0.4f)
//                              .Set("islocal", true).Set("easetype", "spring"));
//
// Keys (names are matched without regard to case):
//   "x", "y", "z"        float   one coordinate of the position or scale (others keep theirs)
//   "position", "scale"  Vector3 the whole position or scale (wins over x/y/z)
//   "alpha"              float   target opacity of a fade, 0..1
//   "color"              Color   target colour of a colour tween
//   "time"               float   seconds per pass, default 1 (0 finishes at the next frame)
//   "delay"              float   seconds before each pass, default 0
//   "islocal"            bool    positions relative to the parent (default false: world)
//   "easetype"           EaseType or its name ("linear", "spring", "easeOutBack", ...);
//                                default easeOutExpo
//   "looptype"           LoopType or "none", "loop", "pingPong"; default none
//   "ignoretimescale"    bool    run on unscaled time (default false: stands still while the
//                                time scale is 0)
//   "includechildren"    bool    fades also act on the children's graphics (default true)
//   "oncomplete"         callback, called once when a tween without loops ends
//   "oncompletetarget"   Object*: the callback is skipped once it is destroyed
// Values of the wrong kind are reported with a log line and the key's default is used.
//
// Each tween lives in a TweenRunner component added to the object: destroying the runner or
// the object ends it. A new tween replaces a running tween of the same kind (move, scale,
// colour) on the object. The "from" tweens put the object at the from-value at once (also when
// delayed) and bring it back to where it stood. Tweens advance after every LateUpdate, from
// the frame after they were started, and stand still while their object is inactive; a tween
// ends exactly on its target value.
#pragma once

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace platform {

class GameObject;

enum class EaseType {
  kEaseInQuad,
  kEaseOutQuad,
  kEaseInOutQuad,
  kEaseInCubic,
  kEaseOutCubic,
  kEaseInOutCubic,
  kEaseInQuart,
  kEaseOutQuart,
  kEaseInOutQuart,
  kEaseInQuint,
  kEaseOutQuint,
  kEaseInOutQuint,
  kEaseInSine,
  kEaseOutSine,
  kEaseInOutSine,
  kEaseInExpo,
  kEaseOutExpo,
  kEaseInOutExpo,
  kEaseInCirc,
  kEaseOutCirc,
  kEaseInOutCirc,
  kLinear,
  kSpring,
  kEaseInBounce,
  kEaseOutBounce,
  kEaseInOutBounce,
  kEaseInBack,
  kEaseOutBack,
  kEaseInOutBack,
  kEaseInElastic,
  kEaseOutElastic,
  kEaseInOutElastic,
  kPunch
};

enum class LoopType { kNone, kLoop, kPingPong };

// The eased value between start and end at t (0..1, clamped). kPunch swings out and back to
// start.
float Ease(EaseType type, float start, float end, float t);
// The curve for a name such as "easeOutBack" (any case); false when there is none.
bool EaseFromName(std::string_view name, EaseType& type);

class TweenArgs {
 public:
  using Value = std::variant<float, Vector3, Color, bool, std::string, EaseType, LoopType,
                             std::function<void()>, const Object*>;
  TweenArgs& Set(std::string_view key, float value) { return Put(key, value); }
  TweenArgs& Set(std::string_view key, double value) { return Put(key, static_cast<float>(value)); }
  TweenArgs& Set(std::string_view key, int value) { return Put(key, static_cast<float>(value)); }
  TweenArgs& Set(std::string_view key, bool value) { return Put(key, value); }
  TweenArgs& Set(std::string_view key, const char* value) { return Put(key, std::string(value)); }
  TweenArgs& Set(std::string_view key, std::string value) { return Put(key, std::move(value)); }
  TweenArgs& Set(std::string_view key, const Vector3& value) { return Put(key, value); }
  TweenArgs& Set(std::string_view key, const Color& value) { return Put(key, value); }
  TweenArgs& Set(std::string_view key, EaseType value) { return Put(key, value); }
  TweenArgs& Set(std::string_view key, LoopType value) { return Put(key, value); }
  TweenArgs& Set(std::string_view key, const Object* value) { return Put(key, value); }
  template <class F>
  requires std::invocable<F> &&
      (!std::is_pointer_v<std::decay_t<F>>)TweenArgs& Set(std::string_view key, F&& callback) {
    return Put(key, std::function<void()>(std::forward<F>(callback)));
  }
  const Value* Find(std::string_view key) const;

 private:
  TweenArgs& Put(std::string_view key, Value value);
  std::map<std::string, Value, std::less<>> values_;
};

enum class TweenKind { kMove, kScale, kColor };

// One tween on its object, added by the Tween functions. Tween::Stop ends it at once; a
// Destroy of the runner (or its object) ends it at the end of the frame.
class TweenRunner : public Component {
 public:
  TweenRunner();
  ~TweenRunner() override;
  TweenKind kind() const;
  // Ended (or stopped): the runner is about to be destroyed.
  bool finished() const;
  // Stops the tween where it is and removes the runner at the end of the frame.
  void Stop();

 private:
  friend class Tween;
  friend class TweenSystem;
  struct State;
  void Advance();
  // Puts the object at fraction t of the way (exactly the start at 0 and the end at 1).
  void Apply(float t);
  std::unique_ptr<State> state_;
};

// Runs every tween after LateUpdate; added to the engine by the first tween.
class TweenSystem : public EngineSystem {
 public:
  static TweenSystem& Get();
  void AfterLateUpdate(float dt) override;

 private:
  friend class Tween;
  std::vector<Ref<TweenRunner>> runners_;
};

class Tween {
 public:
  static void MoveTo(GameObject* target, const TweenArgs& args);
  static void MoveFrom(GameObject* target, const TweenArgs& args);
  static void ScaleTo(GameObject* target, const TweenArgs& args);
  static void ScaleFrom(GameObject* target, const TweenArgs& args);
  // Fades the alpha of the object's Image, RawImage and Text (and its children's, see
  // "includechildren") to "alpha".
  static void FadeTo(GameObject* target, const TweenArgs& args);
  static void FadeFrom(GameObject* target, const TweenArgs& args);
  static void ColorTo(GameObject* target, const TweenArgs& args);
  // Stops every tween on the object (not its children); values stay where they are.
  static void Stop(GameObject* target);
  // Running tweens on the object.
  static int Count(GameObject* target);

 private:
  static void Launch(GameObject* target, TweenKind kind, bool from, const TweenArgs& args,
                     std::string_view what);
};

}  // namespace platform
