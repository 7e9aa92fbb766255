/*
 * Collects raw touch, key and pointer events and turns them into a state that stays steady for one
 * frame. The feeding calls mostly append to a queue; FrameStart must run once per frame to clear
 * the one-frame flags, apply the queue in order and work out deltas, axes and the visible touch
 * list. The getters read that result, so an event shows only after the next FrameStart. With touch
 * simulation on, the first visible touch also acts as the primary pointer button. The Input
 * functions forward to the current engine's InputSystem, and ScriptedInput feeds touches through
 * the same queue.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <variant>

#include "platform/core/log.h"

namespace platform {
namespace {

constexpr float kAxisSpeed = 3.0f;  // units per second, keys towards their target and back
// Pad values below this magnitude read as 0. Values above it are passed on unscaled, so 0.2 reads
// as 0.2.
constexpr float kPadDeadZone = 0.19f;
// Applied to pointer movement and scroll alike: a pointer delta of 30 reads as 3 on the axis.
constexpr float kPointerAxisScale = 0.1f;
constexpr size_t kKeyCount = static_cast<size_t>(KeyCode::kCount);

size_t Index(KeyCode k) { return static_cast<size_t>(k); }
// Callers must check this before using Index on a key from outside, since Index does no bounds
// check on the per-key arrays.
bool ValidKey(KeyCode k) { return k > KeyCode::kNone && k < KeyCode::kCount; }

struct TouchDownEvent {
  int id;
  Vector2 pos;
};
struct TouchMoveEvent {
  int id;
  Vector2 pos;
};
struct TouchEndEvent {
  int id;
  bool cancel;
};
struct KeyEvent {
  KeyCode key;
  bool down;
};
struct MouseMoveEvent {
  Vector2 pos;
};
using InputEvent =
    std::variant<TouchDownEvent, TouchMoveEvent, TouchEndEvent, KeyEvent, MouseMoveEvent>;

struct TouchState {
  Touch touch;
  // Position at the start of the frame; FrameStart subtracts it to get the frame's movement.
  Vector2 previous{0.0f};
  bool endPending = false;  // lifted in the frame it began: ends next frame
  bool cancelPending = false;
};

struct ButtonDef {
  const char* name;
  // A button with a single key fills the second slot with kNone, which ButtonState skips.
  KeyCode keys[2];
};
constexpr ButtonDef kButtons[] = {
    {"Fire1", {KeyCode::kLeftControl, KeyCode::kMouse0}},
    {"Fire2", {KeyCode::kLeftAlt, KeyCode::kMouse1}},
    {"Fire3", {KeyCode::kLeftShift, KeyCode::kMouse2}},
    {"Jump", {KeyCode::kSpace, KeyCode::kNone}},
    {"Submit", {KeyCode::kReturn, KeyCode::kNone}},
    {"Cancel", {KeyCode::kEscape, KeyCode::kNone}},
};

// Names already reported as unknown, so a per-frame read logs once.
std::set<std::string, std::less<>>& ReportedNames() {
  static std::set<std::string, std::less<>> names;
  return names;
}
void ReportUnknown(std::string_view kind, std::string_view name) {
  // emplace reports true only when the name was not in the set yet, which is what limits the log
  // to one line.
  if (ReportedNames().emplace(name).second) {
    log::Error("Input: no {} named '{}' is set up; it reads as released/0", kind, name);
  }
}

// Moves a smoothed axis towards its target at a fixed speed: with dt 0.1 a step is 0.3. On a
// reversal the value drops to 0 first, so 0.6 heading for -1 goes to -0.3 in one step rather than
// 0.3.
float MoveTowardsAxis(float value, float target, float dt) {
  if (target != 0.0f && value != 0.0f && (target > 0.0f) != (value > 0.0f)) value = 0.0f;
  float speed = kAxisSpeed * dt;
  return mathf::MoveTowards(value, target, speed);
}

}  // namespace

struct InputSystem::Impl {
  std::vector<InputEvent> queue;
  // Kept in the order the fingers went down; the first one drives the simulated pointer.
  std::vector<TouchState> touches;
  // held lasts from press to release, while down and up are cleared at each FrameStart and so are
  // true for one frame.
  std::array<bool, kKeyCount> held{};
  std::array<bool, kKeyCount> down{};
  std::array<bool, kKeyCount> up{};
  std::vector<KeyCode> pendingUps;  // released in the frame they went down
  Vector2 mouse{0.0f};
  Vector2 mouseFramePrevious{0.0f};
  bool mouseKnown = false;  // a pointer position has been fed
  Vector2 mouseDelta{0.0f};
  float scrollQueued = 0.0f;
  Vector2 pad{0.0f};
  float horizontal = 0.0f, vertical = 0.0f;  // smoothed key axes
  float frameDelta = 0.0f;

  // The pointer refers into the vector, so it must not be kept across an insertion or removal.
  TouchState* Find(int id) {
    for (auto& t : touches) {
      if (t.touch.fingerId == id) return &t;
    }
    return nullptr;
  }
  // Gives -1, 0 or 1. Two keys of the same side count once, and opposite sides held together
  // cancel to 0.
  float KeyRaw(KeyCode neg1, KeyCode neg2, KeyCode pos1, KeyCode pos2) const {
    float v = 0.0f;
    if (held[Index(pos1)] || held[Index(pos2)]) v += 1.0f;
    if (held[Index(neg1)] || held[Index(neg2)]) v -= 1.0f;
    return v;
  }
  void Apply(const InputEvent& e);
};

// Applies one queued event to the frame state. It runs from FrameStart after the flags of the last
// frame are cleared, so a kBegan phase or a set down flag here means the press came in this same
// frame.
void InputSystem::Impl::Apply(const InputEvent& e) {
  if (auto* d = std::get_if<TouchDownEvent>(&e)) {
    if (Find(d->id)) {
      log::Error("Input: finger {} put down while it is already down; ignored", d->id);
      return;
    }
    TouchState s;
    s.touch.fingerId = d->id;
    s.touch.position = d->pos;
    s.touch.phase = TouchPhase::kBegan;
    s.previous = d->pos;
    touches.push_back(s);
  } else if (auto* m = std::get_if<TouchMoveEvent>(&e)) {
    TouchState* s = Find(m->id);
    if (!s || s->endPending || s->touch.phase == TouchPhase::kEnded ||
        s->touch.phase == TouchPhase::kCanceled) {
      log::Error("Input: finger {} moved but it is not down; ignored", m->id);
      return;
    }
    // Only the newest position is kept; the phase becomes kMoved later in FrameStart, once the
    // whole queue has been applied.
    s->touch.position = m->pos;
    if (s->touch.phase == TouchPhase::kBegan) s->previous = m->pos;  // a new touch has no motion
  } else if (auto* u = std::get_if<TouchEndEvent>(&e)) {
    TouchState* s = Find(u->id);
    if (!s || s->endPending || s->touch.phase == TouchPhase::kEnded ||
        s->touch.phase == TouchPhase::kCanceled) {
      log::Error("Input: finger {} lifted but it is not down; ignored", u->id);
      return;
    }
    // A tap that starts and ends within one batch would hide its kBegan phase. The end is held
    // over: this frame shows kBegan, the next kEnded or kCanceled.
    if (s->touch.phase == TouchPhase::kBegan) {
      s->endPending = true;
      s->cancelPending = u->cancel;
    } else {
      s->touch.phase = u->cancel ? TouchPhase::kCanceled : TouchPhase::kEnded;
    }
  } else if (auto* k = std::get_if<KeyEvent>(&e)) {
    size_t i = Index(k->key);
    if (k->down) {
      if (held[i]) return;  // key repeat
      held[i] = true;
      down[i] = true;
    } else {
      if (!held[i]) return;
      // Same idea for keys: a press and release in one batch read as down and held this frame, and
      // as up in the next, so a quick press is not lost.
      if (down[i]) {
        pendingUps.push_back(k->key);
      } else {
        held[i] = false;
        up[i] = true;
      }
    }
  } else if (auto* mm = std::get_if<MouseMoveEvent>(&e)) {
    // The pointer's first position (a window opening under it) says where it is; it is no
    // motion, else the first frame would turn a mouse look by the whole distance from 0,0.
    if (!mouseKnown) mouseFramePrevious = mm->pos;
    mouseKnown = true;
    mouse = mm->pos;
  }
}

InputSystem::InputSystem() : impl_(std::make_unique<Impl>()) {}
InputSystem::~InputSystem() = default;

// Creates the system in the current engine on first use. An engine must be current, since
// Engine::Current() is called without a check.
InputSystem& InputSystem::Get() {
  Engine& engine = Engine::Current();
  if (auto* s = engine.GetSystem<InputSystem>()) return *s;
  return engine.AddSystem<InputSystem>();
}

void InputSystem::TouchDown(int fingerId, Vector2 position) {
  impl_->queue.emplace_back(TouchDownEvent{fingerId, position});
}
void InputSystem::TouchMove(int fingerId, Vector2 position) {
  impl_->queue.emplace_back(TouchMoveEvent{fingerId, position});
}
void InputSystem::TouchUp(int fingerId) {
  impl_->queue.emplace_back(TouchEndEvent{fingerId, false});
}
void InputSystem::TouchCancel(int fingerId) {
  impl_->queue.emplace_back(TouchEndEvent{fingerId, true});
}

void InputSystem::KeyDown(KeyCode key) {
  // Rejected here because Apply uses the key directly as an array index.
  if (!ValidKey(key)) {
    log::Error("Input: key code {} is not a key; ignored", static_cast<int>(key));
    return;
  }
  impl_->queue.emplace_back(KeyEvent{key, true});
}
void InputSystem::KeyUp(KeyCode key) {
  if (!ValidKey(key)) {
    log::Error("Input: key code {} is not a key; ignored", static_cast<int>(key));
    return;
  }
  impl_->queue.emplace_back(KeyEvent{key, false});
}

void InputSystem::MouseMove(Vector2 position) {
  impl_->queue.emplace_back(MouseMoveEvent{position});
  if (mouseAsFinger_ && impl_->held[Index(KeyCode::kMouse0)]) TouchMove(kMouseFingerId, position);
}

void InputSystem::MouseButtonDown(int button) {
  if (button < 0 || button > 2) {
    log::Error("Input: pointer button {} does not exist (0..2); ignored", button);
    return;
  }
  // Relies on the key codes of the three pointer buttons following one another from kMouse0.
  KeyDown(static_cast<KeyCode>(Index(KeyCode::kMouse0) + static_cast<size_t>(button)));
  if (mouseAsFinger_ && button == 0) {
    // The position of the last queued move, or the current one.
    Vector2 pos = impl_->mouse;
    // impl_->mouse changes only in FrameStart, so a move queued just before the press is found by
    // searching from the newest event back. Without this the finger would land at the old
    // position.
    for (auto it = impl_->queue.rbegin(); it != impl_->queue.rend(); ++it) {
      if (auto* mm = std::get_if<MouseMoveEvent>(&*it)) {
        pos = mm->pos;
        break;
      }
    }
    TouchDown(kMouseFingerId, pos);
  }
}

void InputSystem::MouseButtonUp(int button) {
  if (button < 0 || button > 2) {
    log::Error("Input: pointer button {} does not exist (0..2); ignored", button);
    return;
  }
  KeyUp(static_cast<KeyCode>(Index(KeyCode::kMouse0) + static_cast<size_t>(button)));
  if (mouseAsFinger_ && button == 0) TouchUp(kMouseFingerId);
}

void InputSystem::Scroll(float notches) {
  // One NaN or infinity added to the running sum would spoil the whole frame's scroll.
  if (!std::isfinite(notches)) {
    log::Error("Input: scroll of {} notches is not a number; ignored", notches);
    return;
  }
  // Several scroll calls between two frames add up; FrameStart hands over the total and starts
  // again from 0.
  impl_->scrollQueued += notches;
}

void InputSystem::SetPadAxes(float horizontal, float vertical) {
  if (!std::isfinite(horizontal) || !std::isfinite(vertical)) {
    log::Error("Input: pad axes ({}, {}) are not numbers; ignored", horizontal, vertical);
    return;
  }
  // The pad is a level, not an event: it skips the queue, is readable at once and stays until the
  // next call.
  impl_->pad = {mathf::Clamp(horizontal, -1.0f, 1.0f), mathf::Clamp(vertical, -1.0f, 1.0f)};
}

// Builds the state of a new frame. The order matters: finished touches and one-frame flags go
// first, then releases held over from the last frame, then the queue, and the deltas and axes come
// last because they need the final positions and keys.
void InputSystem::FrameStart(float unscaledDelta) {
  Impl& m = *impl_;
  m.frameDelta = unscaledDelta;
  // Touches that ended last frame leave the list; the rest start the frame stationary.
  std::erase_if(m.touches, [](const TouchState& s) {
    return s.touch.phase == TouchPhase::kEnded || s.touch.phase == TouchPhase::kCanceled;
  });
  for (auto& s : m.touches) {
    s.previous = s.touch.position;
    s.touch.phase = TouchPhase::kStationary;
    // Delivers the end held back by Apply. The touch stays listed for this frame and is removed by
    // the next FrameStart.
    if (s.endPending) {
      s.touch.phase = s.cancelPending ? TouchPhase::kCanceled : TouchPhase::kEnded;
      s.endPending = false;
    }
  }
  m.down.fill(false);
  m.up.fill(false);
  // Must follow the two fills above, which would otherwise wipe the up flag set here.
  for (KeyCode k : m.pendingUps) {
    m.held[Index(k)] = false;
    m.up[Index(k)] = true;
  }
  m.pendingUps.clear();
  // Taken before the queue is applied, so the pointer delta covers all moves of this frame.
  m.mouseFramePrevious = m.mouse;

  std::vector<InputEvent> queue = std::move(m.queue);
  // A moved-from vector has an unspecified content; clear gives it a known empty state.
  m.queue.clear();
  for (const auto& e : queue) m.Apply(e);

  for (auto& s : m.touches) {
    s.touch.deltaTime = unscaledDelta;
    if (s.touch.phase == TouchPhase::kBegan) {
      s.touch.deltaPosition = Vector2(0.0f);
      continue;
    }
    // Moves within a frame merge into one delta: from 10 to 14 to 20 gives 10. A finger that
    // returns to its starting point stays stationary.
    s.touch.deltaPosition = s.touch.position - s.previous;
    if (s.touch.phase == TouchPhase::kStationary && s.touch.deltaPosition != Vector2(0.0f)) {
      s.touch.phase = TouchPhase::kMoved;
    }
  }
  visibleTouches_.clear();
  for (const auto& s : m.touches) {
    visibleTouches_.push_back(s.touch);
    // In single-touch mode just the oldest finger is shown. The others are still tracked and take
    // over once it has left the list.
    if (!multiTouchEnabled) break;
  }

  m.mouseDelta = m.mouse - m.mouseFramePrevious;
  if (simulateMouseWithTouches && !visibleTouches_.empty()) {
    // While a touch is visible its movement replaces the pointer's, so mouse-look code works with
    // a finger.
    m.mouseDelta = visibleTouches_.front().deltaPosition;
  }
  scroll_ = m.scrollQueued;
  m.scrollQueued = 0.0f;

  // Reads held after the queue was applied, so a key pressed in this batch already moves the axis
  // in this frame.
  float h = m.KeyRaw(KeyCode::kLeftArrow, KeyCode::kA, KeyCode::kRightArrow, KeyCode::kD);
  float v = m.KeyRaw(KeyCode::kDownArrow, KeyCode::kS, KeyCode::kUpArrow, KeyCode::kW);
  m.horizontal = MoveTowardsAxis(m.horizontal, h, unscaledDelta);
  m.vertical = MoveTowardsAxis(m.vertical, v, unscaledDelta);
}

namespace {
// The simulated primary button from the first touch: 1 held, 2 down, 3 up, 0 none.
int FirstTouchButton(const InputSystem& s) {
  if (!s.simulateMouseWithTouches || s.touches().empty()) return 0;
  switch (s.touches().front().phase) {
    case TouchPhase::kBegan:
      return 2;
    case TouchPhase::kEnded:
    case TouchPhase::kCanceled:
      return 3;
    default:
      return 1;
  }
}
}  // namespace

bool InputSystem::GetKey(KeyCode key) const {
  if (!ValidKey(key)) return false;
  // The touch can only add a press. Without one the real button still decides below, so both kinds
  // of input work side by side.
  if (key == KeyCode::kMouse0 && (FirstTouchButton(*this) == 1 || FirstTouchButton(*this) == 2)) {
    return true;
  }
  return impl_->held[Index(key)];
}
bool InputSystem::GetKeyDown(KeyCode key) const {
  if (!ValidKey(key)) return false;
  if (key == KeyCode::kMouse0 && FirstTouchButton(*this) == 2) return true;
  return impl_->down[Index(key)];
}
bool InputSystem::GetKeyUp(KeyCode key) const {
  if (!ValidKey(key)) return false;
  // In the frame a touch ends it reads as released here and no longer as held in GetKey, as for a
  // real button.
  if (key == KeyCode::kMouse0 && FirstTouchButton(*this) == 3) return true;
  return impl_->up[Index(key)];
}
bool InputSystem::anyKey() const {
  return FirstTouchButton(*this) == 1 || FirstTouchButton(*this) == 2 ||
         std::any_of(impl_->held.begin(), impl_->held.end(), [](bool b) { return b; });
}
bool InputSystem::anyKeyDown() const {
  return FirstTouchButton(*this) == 2 ||
         std::any_of(impl_->down.begin(), impl_->down.end(), [](bool b) { return b; });
}

Vector3 InputSystem::mousePosition() const {
  // Follows the first touch through the frame in which it ends; after that the last pointer
  // position is reported again.
  if (simulateMouseWithTouches && !visibleTouches_.empty()) {
    Vector2 p = visibleTouches_.front().position;
    return {p.x, p.y, 0.0f};
  }
  return {impl_->mouse.x, impl_->mouse.y, 0.0f};
}
Vector2 InputSystem::mouseDelta() const { return impl_->mouseDelta; }

// Reads an axis by name. raw picks the immediate -1, 0 or 1 of the keys instead of the value
// smoothed in FrameStart; it makes no difference to pad, pointer and scroll. An unknown name reads
// as 0.
float InputSystem::Axis(std::string_view name, bool raw) const {
  const Impl& m = *impl_;
  auto merge = [](float keys, float pad) {
    if (std::fabs(pad) < kPadDeadZone) pad = 0.0f;
    // The stronger input wins and a tie goes to the keys: keys 0.3 with pad -0.5 gives -0.5, while
    // a pad at 0.1 has already been cut to 0.
    return std::fabs(pad) > std::fabs(keys) ? pad : keys;
  };
  if (name == "Horizontal") {
    float keys = raw ? m.KeyRaw(KeyCode::kLeftArrow, KeyCode::kA, KeyCode::kRightArrow, KeyCode::kD)
                     : m.horizontal;
    return merge(keys, m.pad.x);
  }
  if (name == "Vertical") {
    float keys = raw ? m.KeyRaw(KeyCode::kDownArrow, KeyCode::kS, KeyCode::kUpArrow, KeyCode::kW)
                     : m.vertical;
    return merge(keys, m.pad.y);
  }
  if (name == "Mouse X") return m.mouseDelta.x * kPointerAxisScale;
  if (name == "Mouse Y") return m.mouseDelta.y * kPointerAxisScale;
  if (name == "Mouse ScrollWheel") return scroll_ * kPointerAxisScale;
  ReportUnknown("axis", name);
  return 0.0f;
}

// which selects the question: 0 held, 1 went down, 2 went up. Returns 1 or 0, and -1 for an
// unknown name so that the caller can report it.
int InputSystem::ButtonState(std::string_view name, int which) const {
  for (const auto& b : kButtons) {
    if (name != b.name) continue;
    bool result = false;
    for (KeyCode k : b.keys) {
      if (k == KeyCode::kNone) continue;
      // Going through GetKey rather than the held array lets the first touch trigger Fire1 by way
      // of kMouse0.
      if (which == 0) result = result || GetKey(k);
      if (which == 1) result = result || GetKeyDown(k);
      if (which == 2) result = result || GetKeyUp(k);
    }
    return result ? 1 : 0;
  }
  return -1;
}

// ---------------------------------------------------------------- facade

int Input::touchCount() { return static_cast<int>(InputSystem::Get().touches().size()); }

Touch Input::GetTouch(int index) {
  const auto& list = InputSystem::Get().touches();
  // A bad index is logged and gives a default Touch, so callers should compare with touchCount()
  // first.
  if (index < 0 || index >= static_cast<int>(list.size())) {
    log::Error("Input::GetTouch: index {} is outside the touch list of {} touches", index,
               list.size());
    return Touch{};
  }
  return list[static_cast<size_t>(index)];
}

// The list is rebuilt by each FrameStart, so copy a touch that is needed beyond the current frame.
const std::vector<Touch>& Input::touches() { return InputSystem::Get().touches(); }
bool Input::multiTouchEnabled() { return InputSystem::Get().multiTouchEnabled; }
// Shows in the touch list from the next FrameStart, where the visible list is built.
void Input::SetMultiTouchEnabled(bool enabled) { InputSystem::Get().multiTouchEnabled = enabled; }
bool Input::touchSupported() { return InputSystem::Get().touchSupported; }
bool Input::mousePresent() { return InputSystem::Get().mousePresent; }
bool Input::GetKey(KeyCode key) { return InputSystem::Get().GetKey(key); }
bool Input::GetKeyDown(KeyCode key) { return InputSystem::Get().GetKeyDown(key); }
bool Input::GetKeyUp(KeyCode key) { return InputSystem::Get().GetKeyUp(key); }
bool Input::anyKey() { return InputSystem::Get().anyKey(); }
bool Input::anyKeyDown() { return InputSystem::Get().anyKeyDown(); }

namespace {
bool Button(std::string_view name, int which) {
  int state = InputSystem::Get().ButtonState(name, which);
  // Turns the -1 of ButtonState into a log line and a plain false, so a mistyped name reads as a
  // released button.
  if (state < 0) {
    ReportUnknown("button", name);
    return false;
  }
  return state == 1;
}
// Does no range check; the callers run ValidButton first, and their && keeps a bad number from
// getting here.
KeyCode MouseKey(int button) {
  return static_cast<KeyCode>(static_cast<int>(KeyCode::kMouse0) + button);
}
bool ValidButton(int button) {
  if (button >= 0 && button <= 2) return true;
  log::Error("Input: pointer button {} does not exist (0..2); reads false", button);
  return false;
}
}  // namespace

bool Input::GetButton(std::string_view name) { return Button(name, 0); }
bool Input::GetButtonDown(std::string_view name) { return Button(name, 1); }
bool Input::GetButtonUp(std::string_view name) { return Button(name, 2); }
float Input::GetAxis(std::string_view name) { return InputSystem::Get().Axis(name, false); }
float Input::GetAxisRaw(std::string_view name) { return InputSystem::Get().Axis(name, true); }
Vector3 Input::mousePosition() { return InputSystem::Get().mousePosition(); }
bool Input::GetMouseButton(int button) {
  return ValidButton(button) && InputSystem::Get().GetKey(MouseKey(button));
}
bool Input::GetMouseButtonDown(int button) {
  return ValidButton(button) && InputSystem::Get().GetKeyDown(MouseKey(button));
}
bool Input::GetMouseButtonUp(int button) {
  return ValidButton(button) && InputSystem::Get().GetKeyUp(MouseKey(button));
}
Vector2 Input::mouseScrollDelta() { return InputSystem::Get().mouseScrollDelta(); }

// Each press takes a fresh finger id, so several scripted fingers can be down together. The caller
// needs the returned id to tell them apart, and the touch becomes visible at the next FrameStart.
int ScriptedInput::Press(Vector2 position) {
  int id = nextFinger_++;
  system_->TouchDown(id, position);
  return id;
}

}  // namespace platform
