/*
 * Moves, scales and colours objects over time along easing curves. The To and From calls go
 * through Launch, which stops a running tween of the same kind, reads the loosely typed TweenArgs,
 * records both endpoints in a State and attaches a TweenRunner holding it. Launch also lists the
 * runner in TweenSystem, whose AfterLateUpdate calls Advance on the listed runners. Advance
 * handles delay, time, looping and completion, and Apply turns the linear fraction of the pass
 * into a value through Ease. A stopped runner is marked finished first, and that flag, not the
 * component's absence, tells the other code that it no longer counts.
 */
#include "platform/tween/tween.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/ui/graphic.h"

namespace platform {

// ---------------------------------------------------------------- easing

namespace {

constexpr float kPi = mathf::kPi;

float OutBounce(float start, float end, float v) {
  end -= start;
  if (v < 1.0f / 2.75f) return end * (7.5625f * v * v) + start;
  if (v < 2.0f / 2.75f) {
    v -= 1.5f / 2.75f;
    return end * (7.5625f * v * v + 0.75f) + start;
  }
  if (v < 2.5f / 2.75f) {
    v -= 2.25f / 2.75f;
    return end * (7.5625f * v * v + 0.9375f) + start;
  }
  v -= 2.625f / 2.75f;
  return end * (7.5625f * v * v + 0.984375f) + start;
}

// The same bounce played backwards and turned over: v = 0 reads OutBounce at 1, which is the whole
// change, and so gives start.
float InBounce(float start, float end, float v) {
  end -= start;
  return end - OutBounce(0.0f, end, 1.0f - v) + start;
}

// Amplitude and phase of the elastic curves for a change of `end`.
void ElasticShape(float end, float p, float& a, float& s) {
  // The amplitude is the full change and the phase a quarter period, 0.075 for p = 0.3. Where the
  // power term is 1 the sine is then -1, which puts the in curve on end at v = 1 and the out curve
  // on start at v = 0.
  a = end;
  s = p / 4.0f;
}

float Punch(float amplitude, float v) {
  // At v = 1 the decaying sine is still about 0.08% of the amplitude, so zero is returned
  // outright.
  if (v == 0.0f || v == 1.0f) return 0.0f;
  constexpr float period = 0.3f;
  return amplitude * std::pow(2.0f, -10.0f * v) * std::sin(v * (2.0f * kPi) / period);
}

struct EaseName {
  const char* name;
  EaseType type;
};
// Names are stored in lower case because EaseFromName lowers the request before an exact compare;
// an entry with a capital would not match anything.
constexpr EaseName kEaseNames[] = {
    {"easeinquad", EaseType::kEaseInQuad},
    {"easeoutquad", EaseType::kEaseOutQuad},
    {"easeinoutquad", EaseType::kEaseInOutQuad},
    {"easeincubic", EaseType::kEaseInCubic},
    {"easeoutcubic", EaseType::kEaseOutCubic},
    {"easeinoutcubic", EaseType::kEaseInOutCubic},
    {"easeinquart", EaseType::kEaseInQuart},
    {"easeoutquart", EaseType::kEaseOutQuart},
    {"easeinoutquart", EaseType::kEaseInOutQuart},
    {"easeinquint", EaseType::kEaseInQuint},
    {"easeoutquint", EaseType::kEaseOutQuint},
    {"easeinoutquint", EaseType::kEaseInOutQuint},
    {"easeinsine", EaseType::kEaseInSine},
    {"easeoutsine", EaseType::kEaseOutSine},
    {"easeinoutsine", EaseType::kEaseInOutSine},
    {"easeinexpo", EaseType::kEaseInExpo},
    {"easeoutexpo", EaseType::kEaseOutExpo},
    {"easeinoutexpo", EaseType::kEaseInOutExpo},
    {"easeincirc", EaseType::kEaseInCirc},
    {"easeoutcirc", EaseType::kEaseOutCirc},
    {"easeinoutcirc", EaseType::kEaseInOutCirc},
    {"linear", EaseType::kLinear},
    {"spring", EaseType::kSpring},
    {"easeinbounce", EaseType::kEaseInBounce},
    {"easeoutbounce", EaseType::kEaseOutBounce},
    {"easeinoutbounce", EaseType::kEaseInOutBounce},
    {"easeinback", EaseType::kEaseInBack},
    {"easeoutback", EaseType::kEaseOutBack},
    {"easeinoutback", EaseType::kEaseInOutBack},
    {"easeinelastic", EaseType::kEaseInElastic},
    {"easeoutelastic", EaseType::kEaseOutElastic},
    {"easeinoutelastic", EaseType::kEaseInOutElastic},
    {"punch", EaseType::kPunch},
};

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

bool EaseFromName(std::string_view name, EaseType& type) {
  std::string lower = Lower(name);
  for (const auto& e : kEaseNames) {
    if (lower == e.name) {
      type = e.type;
      return true;
    }
  }
  return false;
}

// The curves work on change = end - start and add start back, so a falling range needs no special
// case. The fraction is clamped to 0..1 first, but the spring, back, elastic and punch curves can
// still leave the start..end range on the way.
float Ease(EaseType type, float start, float end, float v) {
  v = mathf::Clamp01(v);
  float change = end - start;
  switch (type) {
    case EaseType::kLinear:
      return start + change * v;
    case EaseType::kSpring: {
      float k = (std::sin(v * kPi * (0.2f + 2.5f * v * v * v)) * std::pow(1.0f - v, 2.2f) + v) *
                (1.0f + 1.2f * (1.0f - v));
      return start + change * k;
    }
    case EaseType::kEaseInQuad:
      return change * v * v + start;
    case EaseType::kEaseOutQuad:
      return -change * v * (v - 2.0f) + start;
    case EaseType::kEaseInOutQuad:
      // In-out curves double v and run the in half for v below 1 and the out half after it. Here v
      // = 0.75 becomes 1.5, then 0.5, and gives 0.875 of the change.
      v *= 2.0f;
      if (v < 1.0f) return change * 0.5f * v * v + start;
      v -= 1.0f;
      return -change * 0.5f * (v * (v - 2.0f) - 1.0f) + start;
    case EaseType::kEaseInCubic:
      return change * v * v * v + start;
    case EaseType::kEaseOutCubic:
      v -= 1.0f;
      return change * (v * v * v + 1.0f) + start;
    case EaseType::kEaseInOutCubic:
      v *= 2.0f;
      if (v < 1.0f) return change * 0.5f * v * v * v + start;
      // Subtracting 2 makes v run from -1 to 0, so the second half starts at half the change, (-1
      // + 2) / 2, and ends on all of it.
      v -= 2.0f;
      return change * 0.5f * (v * v * v + 2.0f) + start;
    case EaseType::kEaseInQuart:
      return change * v * v * v * v + start;
    case EaseType::kEaseOutQuart:
      v -= 1.0f;
      return -change * (v * v * v * v - 1.0f) + start;
    case EaseType::kEaseInOutQuart:
      v *= 2.0f;
      if (v < 1.0f) return change * 0.5f * v * v * v * v + start;
      v -= 2.0f;
      return -change * 0.5f * (v * v * v * v - 2.0f) + start;
    case EaseType::kEaseInQuint:
      return change * v * v * v * v * v + start;
    case EaseType::kEaseOutQuint:
      v -= 1.0f;
      return change * (v * v * v * v * v + 1.0f) + start;
    case EaseType::kEaseInOutQuint:
      v *= 2.0f;
      if (v < 1.0f) return change * 0.5f * v * v * v * v * v + start;
      v -= 2.0f;
      return change * 0.5f * (v * v * v * v * v + 2.0f) + start;
    case EaseType::kEaseInSine:
      return -change * std::cos(v * (kPi * 0.5f)) + change + start;
    case EaseType::kEaseOutSine:
      return change * std::sin(v * (kPi * 0.5f)) + start;
    case EaseType::kEaseInOutSine:
      return -change * 0.5f * (std::cos(kPi * v) - 1.0f) + start;
    case EaseType::kEaseInExpo:
      // At v = 0 this gives 2^-10, about a thousandth of the change, rather than zero. Apply
      // avoids that small step by skipping Ease at both ends of a pass.
      return change * std::pow(2.0f, 10.0f * (v - 1.0f)) + start;
    case EaseType::kEaseOutExpo:
      return change * (-std::pow(2.0f, -10.0f * v) + 1.0f) + start;
    case EaseType::kEaseInOutExpo:
      v *= 2.0f;
      if (v < 1.0f) return change * 0.5f * std::pow(2.0f, 10.0f * (v - 1.0f)) + start;
      v -= 1.0f;
      return change * 0.5f * (-std::pow(2.0f, -10.0f * v) + 2.0f) + start;
    case EaseType::kEaseInCirc:
      return -change * (std::sqrt(1.0f - v * v) - 1.0f) + start;
    case EaseType::kEaseOutCirc:
      v -= 1.0f;
      return change * std::sqrt(1.0f - v * v) + start;
    case EaseType::kEaseInOutCirc:
      v *= 2.0f;
      if (v < 1.0f) return -change * 0.5f * (std::sqrt(1.0f - v * v) - 1.0f) + start;
      v -= 2.0f;
      return change * 0.5f * (std::sqrt(1.0f - v * v) + 1.0f) + start;
    case EaseType::kEaseInBounce:
      return InBounce(start, end, v);
    case EaseType::kEaseOutBounce:
      return OutBounce(start, end, v);
    case EaseType::kEaseInOutBounce:
      // Each half is computed from 0 to change and scaled by 0.5, with start added afterwards so
      // that it is not halved too. For v = 0.75, OutBounce at 0.5 gives 0.766 and the result is
      // 0.883 of the change.
      if (v < 0.5f) return InBounce(0.0f, change, v * 2.0f) * 0.5f + start;
      return OutBounce(0.0f, change, v * 2.0f - 1.0f) * 0.5f + change * 0.5f + start;
    case EaseType::kEaseInBack: {
      constexpr float s = 1.70158f;
      // The curve first backs away from start by about 10% of the change, near v = 0.42, before it
      // heads for end.
      return change * v * v * ((s + 1.0f) * v - s) + start;
    }
    case EaseType::kEaseOutBack: {
      constexpr float s = 1.70158f;
      v -= 1.0f;
      return change * (v * v * ((s + 1.0f) * v + s) + 1.0f) + start;
    }
    case EaseType::kEaseInOutBack: {
      // Each half covers half the change, so s is enlarged by 1.525 to keep the overshoot near 10%
      // of the whole change.
      constexpr float s = 1.70158f * 1.525f;
      v *= 2.0f;
      if (v < 1.0f) return change * 0.5f * (v * v * ((s + 1.0f) * v - s)) + start;
      v -= 2.0f;
      return change * 0.5f * (v * v * ((s + 1.0f) * v + s) + 2.0f) + start;
    }
    case EaseType::kEaseInElastic: {
      if (v == 0.0f) return start;
      if (v == 1.0f) return end;
      constexpr float p = 0.3f;
      float a, s;
      ElasticShape(change, p, a, s);
      v -= 1.0f;
      return -(a * std::pow(2.0f, 10.0f * v) * std::sin((v - s) * (2.0f * kPi) / p)) + start;
    }
    case EaseType::kEaseOutElastic: {
      if (v == 0.0f) return start;
      if (v == 1.0f) return end;
      constexpr float p = 0.3f;
      float a, s;
      ElasticShape(change, p, a, s);
      return a * std::pow(2.0f, -10.0f * v) * std::sin((v - s) * (2.0f * kPi) / p) + change + start;
    }
    case EaseType::kEaseInOutElastic: {
      if (v == 0.0f) return start;
      if (v == 1.0f) return end;
      constexpr float p = 0.3f;
      float a, s;
      ElasticShape(change, p, a, s);
      // v now runs from -1 to 1. At 0 both branches give half the change, so the curve has no jump
      // where they meet.
      v = v * 2.0f - 1.0f;
      if (v < 0.0f) {
        return -0.5f * (a * std::pow(2.0f, 10.0f * v) * std::sin((v - s) * (2.0f * kPi) / p)) +
               start;
      }
      return a * std::pow(2.0f, -10.0f * v) * std::sin((v - s) * (2.0f * kPi) / p) * 0.5f + change +
             start;
    }
    case EaseType::kPunch:
      // Here end sets the strength, not the destination: the value swings around start, and Ease
      // returns start at both v = 0 and v = 1.
      return start + Punch(change, v);
  }
  return start + change * v;
}

// ---------------------------------------------------------------- arguments

TweenArgs& TweenArgs::Put(std::string_view key, Value value) {
  // Keys are lowered here and again in Find, so their case does not matter, and a second Put of
  // the same key replaces the first value.
  values_[Lower(key)] = std::move(value);
  return *this;
}

const TweenArgs::Value* TweenArgs::Find(std::string_view key) const {
  auto it = values_.find(Lower(key));
  return it == values_.end() ? nullptr : &it->second;
}

namespace {

// Reads a key of one kind; a value of another kind is reported and counts as absent.
template <class T>
const T* Get(const TweenArgs& args, std::string_view key, std::string_view what) {
  const TweenArgs::Value* v = args.Find(key);
  if (!v) return nullptr;
  if (const T* t = std::get_if<T>(v)) return t;
  log::Error("Tween {}: value of \"{}\" has the wrong kind; its default is used", what, key);
  return nullptr;
}

float GetFloat(const TweenArgs& args, std::string_view key, float fallback, std::string_view what) {
  const float* f = Get<float>(args, key, what);
  if (!f) return fallback;
  if (!std::isfinite(*f)) {
    log::Error("Tween {}: \"{}\" is not a number; {} is used", what, key, fallback);
    return fallback;
  }
  return *f;
}

bool GetBool(const TweenArgs& args, std::string_view key, bool fallback, std::string_view what) {
  const bool* b = Get<bool>(args, key, what);
  return b ? *b : fallback;
}

EaseType GetEase(const TweenArgs& args, std::string_view what) {
  const TweenArgs::Value* v = args.Find("easetype");
  if (!v) return EaseType::kEaseOutExpo;
  if (auto* e = std::get_if<EaseType>(v)) return *e;
  if (auto* s = std::get_if<std::string>(v)) {
    EaseType type;
    if (EaseFromName(*s, type)) return type;
    log::Error("Tween {}: no easing curve named \"{}\"; easeOutExpo is used", what, *s);
    return EaseType::kEaseOutExpo;
  }
  log::Error("Tween {}: value of \"easetype\" has the wrong kind; easeOutExpo is used", what);
  return EaseType::kEaseOutExpo;
}

LoopType GetLoop(const TweenArgs& args, std::string_view what) {
  const TweenArgs::Value* v = args.Find("looptype");
  if (!v) return LoopType::kNone;
  if (auto* l = std::get_if<LoopType>(v)) return *l;
  if (auto* s = std::get_if<std::string>(v)) {
    std::string lower = Lower(*s);
    if (lower == "none") return LoopType::kNone;
    if (lower == "loop") return LoopType::kLoop;
    if (lower == "pingpong") return LoopType::kPingPong;
    log::Error("Tween {}: no loop kind named \"{}\"; none is used", what, *s);
    return LoopType::kNone;
  }
  log::Error("Tween {}: value of \"looptype\" has the wrong kind; none is used", what);
  return LoopType::kNone;
}

// `base` with the vector key or the single coordinates of the table applied.
Vector3 Target(const TweenArgs& args, std::string_view vectorKey, Vector3 base,
               std::string_view what) {
  // The vector key wins and the single coordinates are then ignored. Otherwise a missing
  // coordinate keeps its base: (1, 2, 3) with y = 5 gives (1, 5, 3).
  if (const Vector3* v = Get<Vector3>(args, vectorKey, what)) return *v;
  base.x = GetFloat(args, "x", base.x, what);
  base.y = GetFloat(args, "y", base.y, what);
  base.z = GetFloat(args, "z", base.z, what);
  return base;
}

constexpr double kTimeSlack = 1e-5;  // seconds; float frame steps summed in double

}  // namespace

// ---------------------------------------------------------------- runner

struct TweenRunner::State {
  TweenKind kind = TweenKind::kMove;
  bool local = false;
  Vector3 from{0.0f}, to{0.0f};
  struct Paint {
    Ref<Graphic> graphic;
    Color from, to;
  };
  std::vector<Paint> paints;
  // elapsed counts within the current pass and delayLeft counts down before it; delay stays fixed
  // so that a repeat can reload delayLeft from it.
  double time = 1.0, delay = 0.0, elapsed = 0.0, delayLeft = 0.0;
  EaseType ease = EaseType::kEaseOutExpo;
  LoopType loop = LoopType::kNone;
  bool ignoreTimeScale = false;
  bool reverse = false;
  bool finished = false;
  uint64_t startFrame = 0;
  std::function<void()> onComplete;
  std::shared_ptr<LifeBlock> completeOwner;
  // Separates a callback with no owner, which runs regardless, from one whose owner died, which is
  // skipped.
  bool hasCompleteOwner = false;
};

TweenRunner::TweenRunner() : state_(std::make_unique<State>()) {}
TweenRunner::~TweenRunner() = default;
TweenKind TweenRunner::kind() const { return state_->kind; }
bool TweenRunner::finished() const { return state_->finished; }

void TweenRunner::Stop() {
  if (state_->finished) return;
  // Set before Destroy so that Advance, Launch and Count ignore this runner at once, even while
  // the component is still attached. The completion callback is not run from here.
  state_->finished = true;
  Destroy(this);
}

namespace {

Color EaseColor(EaseType e, const Color& a, const Color& b, float t) {
  return {Ease(e, a.r, b.r, t), Ease(e, a.g, b.g, t), Ease(e, a.b, b.b, t), Ease(e, a.a, b.a, t)};
}

}  // namespace

void TweenRunner::Apply(float t) {
  State& s = *state_;
  Transform& tr = gameObject()->transform();
  auto value = [&](const Vector3& a, const Vector3& b) {
    // The ends skip the curve, so a pass lands on the exact stored value without rounding.
    if (t >= 1.0f) return b;
    if (t <= 0.0f) return a;
    return Vector3{Ease(s.ease, a.x, b.x, t), Ease(s.ease, a.y, b.y, t), Ease(s.ease, a.z, b.z, t)};
  };
  switch (s.kind) {
    case TweenKind::kMove: {
      Vector3 p = value(s.from, s.to);
      if (s.local) {
        tr.SetLocalPosition(p);
      } else {
        tr.SetPosition(p);
      }
      break;
    }
    case TweenKind::kScale:
      tr.SetLocalScale(value(s.from, s.to));
      break;
    case TweenKind::kColor:
      for (auto& p : s.paints) {
        Graphic* g = p.graphic.get();
        if (!g) continue;
        if (t >= 1.0f) {
          g->SetColor(p.to);
        } else if (t <= 0.0f) {
          g->SetColor(p.from);
        } else {
          g->SetColor(EaseColor(s.ease, p.from, p.to, t));
        }
      }
      break;
  }
}

void TweenRunner::Advance() {
  State& s = *state_;
  if (s.finished || !isActiveAndEnabled()) return;
  if (Time::frameCount() == s.startFrame) return;  // counts from the frame after its start
  double dt = s.ignoreTimeScale ? Time::unscaledDeltaTime() : Time::deltaTime();
  if (s.delayLeft > 0.0) {
    s.delayLeft -= dt;
    if (s.delayLeft > kTimeSlack) return;
    // Time left over from the delay goes into the pass: 0.01 s of delay and a 0.03 s frame leave
    // 0.02 s.
    dt = -s.delayLeft;
    s.delayLeft = 0.0;
  }
  s.elapsed += dt;
  if (s.elapsed + kTimeSlack < s.time) {
    // A zero time cannot reach this division, because the test above fails for it and the pass
    // ends at once.
    float t = static_cast<float>(s.elapsed / s.time);
    Apply(s.reverse ? 1.0f - t : t);
    return;
  }
  // The pass is over: land exactly on its end.
  Apply(s.reverse ? 0.0f : 1.0f);
  switch (s.loop) {
    case LoopType::kNone: {
      // Stopping comes before the callback, so a tween started or counted inside the callback does
      // not meet this one as running.
      Stop();
      bool ownerGone = s.hasCompleteOwner && !(s.completeOwner && s.completeOwner->alive);
      if (s.onComplete && !ownerGone) {
        // Moved to a local because the callback may destroy this runner and its State; nothing of
        // s is used after the call.
        auto callback = std::move(s.onComplete);
        callback();
      }
      return;
    }
    case LoopType::kLoop:
      // Overshoot carries into the next pass: 1.02 s of a 1 s tween leaves 0.02 s. The max covers
      // a pass that ended within kTimeSlack before its time, where the difference is negative.
      s.elapsed = std::max(0.0, s.elapsed - s.time);
      s.delayLeft = s.delay;
      break;
    case LoopType::kPingPong:
      s.elapsed = std::max(0.0, s.elapsed - s.time);
      s.delayLeft = s.delay;
      s.reverse = !s.reverse;
      break;
  }
}

// ---------------------------------------------------------------- system

TweenSystem& TweenSystem::Get() {
  Engine& engine = Engine::Current();
  if (auto* s = engine.GetSystem<TweenSystem>()) return *s;
  return engine.AddSystem<TweenSystem>();
}

void TweenSystem::AfterLateUpdate(float) {
  // By index: a completion callback may start new tweens (they wait for the next frame).
  size_t count = runners_.size();
  for (size_t i = 0; i < count; ++i) {
    if (TweenRunner* r = runners_[i].get()) r->Advance();
  }
  // Removal waits until the loop is done, so no index shifts while runners advance.
  std::erase_if(runners_, [](const Ref<TweenRunner>& r) { return !r || r->finished(); });
}

// ---------------------------------------------------------------- starting tweens

namespace {

// The graphics a colour tween paints: the object's, and its children's unless excluded.
std::vector<Graphic*> PaintTargets(GameObject* target, bool includeChildren) {
  return includeChildren ? target->GetComponentsInChildren<Graphic>(true)
                         : target->GetComponents<Graphic>();
}

}  // namespace

void Tween::Launch(GameObject* target, TweenKind kind, bool from, const TweenArgs& args,
                   std::string_view what) {
  if (!target) {
    log::Error("Tween {}: no object given; nothing runs", what);
    return;
  }
  // A new tween of a kind replaces the running one.
  for (TweenRunner* r : target->GetComponents<TweenRunner>()) {
    // Kinds are independent: a move and a scale can run together, while a fade replaces a colour
    // tween. The replaced tween leaves the object as it is and its callback is not run.
    if (!r->finished() && r->kind() == kind) r->Stop();
  }
  auto state = std::make_unique<TweenRunner::State>();
  TweenRunner::State& s = *state;
  s.kind = kind;
  s.local = GetBool(args, "islocal", false, what);
  // Negative values become 0. A zero time reaches its end in the first step after the delay.
  s.time = std::max(0.0f, GetFloat(args, "time", 1.0f, what));
  s.delay = std::max(0.0f, GetFloat(args, "delay", 0.0f, what));
  s.delayLeft = s.delay;
  s.ease = GetEase(args, what);
  s.loop = GetLoop(args, what);
  s.ignoreTimeScale = GetBool(args, "ignoretimescale", false, what);
  s.startFrame = Time::frameCount();
  if (const auto* cb = Get<std::function<void()>>(args, "oncomplete", what)) s.onComplete = *cb;
  if (const auto* owner = Get<const Object*>(args, "oncompletetarget", what); owner && *owner) {
    s.completeOwner = (*owner)->LifeHandle();
    s.hasCompleteOwner = true;
  }
  Transform& tr = target->transform();
  switch (kind) {
    case TweenKind::kMove: {
      Vector3 current = s.local ? tr.localPosition() : tr.position();
      Vector3 given = Target(args, "position", current, what);
      // A From call swaps the endpoints: with the object at x = 10 and x = 4 given, MoveTo runs 10
      // to 4 and MoveFrom 4 to 10.
      s.from = from ? given : current;
      s.to = from ? current : given;
      break;
    }
    case TweenKind::kScale: {
      Vector3 current = tr.localScale();
      Vector3 given = Target(args, "scale", current, what);
      s.from = from ? given : current;
      s.to = from ? current : given;
      break;
    }
    case TweenKind::kColor: {
      bool children = GetBool(args, "includechildren", true, what);
      const Color* color = Get<Color>(args, "color", what);
      bool hasAlpha = args.Find("alpha") != nullptr;
      float alpha = GetFloat(args, "alpha", 1.0f, what);
      for (Graphic* g : PaintTargets(target, children)) {
        Color current = g->color();
        // Without a colour the graphic keeps its own, and an alpha key then replaces the alpha of
        // whichever was chosen, so a fade by alpha alone leaves the red, green and blue as they
        // were.
        Color given = color ? *color : current;
        if (hasAlpha) given.a = alpha;
        TweenRunner::State::Paint p;
        p.graphic = g;
        p.from = from ? given : current;
        p.to = from ? current : given;
        s.paints.push_back(p);
      }
      if (s.paints.empty()) {
        log::Error("Tween {}: '{}' has no image or text to paint; nothing runs", what,
                   target->name());
        return;
      }
      break;
    }
  }
  TweenRunner* runner = target->AddComponent<TweenRunner>();
  runner->state_ = std::move(state);
  // A "from" tween shows its starting value at once, also while it waits for its delay.
  if (from) runner->Apply(0.0f);
  TweenSystem::Get().runners_.push_back(runner);
}

void Tween::MoveTo(GameObject* t, const TweenArgs& a) {
  Launch(t, TweenKind::kMove, false, a, "MoveTo");
}
void Tween::MoveFrom(GameObject* t, const TweenArgs& a) {
  Launch(t, TweenKind::kMove, true, a, "MoveFrom");
}
void Tween::ScaleTo(GameObject* t, const TweenArgs& a) {
  Launch(t, TweenKind::kScale, false, a, "ScaleTo");
}
void Tween::ScaleFrom(GameObject* t, const TweenArgs& a) {
  Launch(t, TweenKind::kScale, true, a, "ScaleFrom");
}
// Fades and colour tweens share one kind and the same keys; the name passed on differs just for
// log messages.
void Tween::FadeTo(GameObject* t, const TweenArgs& a) {
  Launch(t, TweenKind::kColor, false, a, "FadeTo");
}
void Tween::FadeFrom(GameObject* t, const TweenArgs& a) {
  Launch(t, TweenKind::kColor, true, a, "FadeFrom");
}
void Tween::ColorTo(GameObject* t, const TweenArgs& a) {
  Launch(t, TweenKind::kColor, false, a, "ColorTo");
}

void Tween::Stop(GameObject* target) {
  if (!target) return;
  // Objects keep the values they have reached, and no completion callback runs.
  for (TweenRunner* r : target->GetComponents<TweenRunner>()) r->Stop();
}

int Tween::Count(GameObject* target) {
  if (!target) return 0;
  int n = 0;
  // Finished runners are left out because they may still be attached after Stop.
  for (TweenRunner* r : target->GetComponents<TweenRunner>()) n += r->finished() ? 0 : 1;
  return n;
}

}  // namespace platform
