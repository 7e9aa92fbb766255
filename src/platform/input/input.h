// Player input as game code reads it: the touch list, keys, named buttons and axes, and the
// pointer. `Input` is the static facade over the InputSystem of the running engine.
//
// Sources feed the InputSystem between frames (tests and the autoplay driver through
// ScriptedInput, the desktop front end through the same calls); everything fed takes effect
// at the start of the next frame and stays fixed for the whole frame:
//   - a touch put down appears with phase kBegan and no motion; in later frames it is kMoved
//     (it moved since the last frame) or kStationary; lifted it shows kEnded (or kCanceled)
//     for one frame and then leaves the list, so later touches move up one index;
//   - a touch put down and lifted before the same frame still shows kBegan in that frame and
//     kEnded in the next, and a key pressed and released before one frame is down in that frame
//     and up in the next: no press is lost between frames.
// Screen points are pixels from the bottom-left corner, y up.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace platform {

enum class TouchPhase { kBegan, kMoved, kStationary, kEnded, kCanceled };

struct Touch {
  int fingerId = -1;
  Vector2 position{0.0f};       // pixels
  Vector2 deltaPosition{0.0f};  // pixels moved since the last frame (0 when it began)
  float deltaTime = 0.0f;       // seconds since the last frame
  TouchPhase phase = TouchPhase::kCanceled;
  int tapCount = 1;
};

enum class KeyCode {
  kNone,
  kA,
  kB,
  kC,
  kD,
  kE,
  kF,
  kG,
  kH,
  kI,
  kJ,
  kK,
  kL,
  kM,
  kN,
  kO,
  kP,
  kQ,
  kR,
  kS,
  kT,
  kU,
  kV,
  kW,
  kX,
  kY,
  kZ,
  kAlpha0,
  kAlpha1,
  kAlpha2,
  kAlpha3,
  kAlpha4,
  kAlpha5,
  kAlpha6,
  kAlpha7,
  kAlpha8,
  kAlpha9,
  kKeypad0,
  kKeypad1,
  kKeypad2,
  kKeypad3,
  kKeypad4,
  kKeypad5,
  kKeypad6,
  kKeypad7,
  kKeypad8,
  kKeypad9,
  kSpace,
  kReturn,
  kEscape,
  kTab,
  kBackspace,
  kLeftShift,
  kRightShift,
  kLeftControl,
  kRightControl,
  kLeftAlt,
  kRightAlt,
  kUpArrow,
  kDownArrow,
  kLeftArrow,
  kRightArrow,
  // Pointer buttons: primary, secondary, middle.
  kMouse0,
  kMouse1,
  kMouse2,
  kCount
};

// Finger id the desktop front end uses for the mouse when it acts as a finger.
inline constexpr int kMouseFingerId = 0;

// The input state of one engine. Add it with engine.AddSystem<InputSystem>() or let the first
// use (Get) add it.
class InputSystem : public EngineSystem {
 public:
  InputSystem();
  ~InputSystem() override;

  // The running engine's input system, added on first use.
  static InputSystem& Get();

  // ---- Feeding (sources). Takes effect at the start of the next frame. Bad calls (a finger
  // id already down, moving or lifting an unknown finger) are logged and ignored.
  void TouchDown(int fingerId, Vector2 position);
  void TouchMove(int fingerId, Vector2 position);
  void TouchUp(int fingerId);
  void TouchCancel(int fingerId);
  void KeyDown(KeyCode key);
  void KeyUp(KeyCode key);
  // Pointer position in pixels (the desktop mouse).
  void MouseMove(Vector2 position);
  // Button 0 primary, 1 secondary, 2 middle.
  void MouseButtonDown(int button);
  void MouseButtonUp(int button);
  // Wheel notches; positive scrolls up.
  void Scroll(float notches);
  // Game pad stick, each -1..1 (clamped); below 0.19 in size it reads as 0.
  void SetPadAxes(float horizontal, float vertical);
  // When on, the primary mouse button and the motion while it is held also drive the finger
  // kMouseFingerId (the desktop front end plays touch controls with the mouse). Default off.
  void SetMouseAsFinger(bool on) { mouseAsFinger_ = on; }
  bool mouseAsFinger() const { return mouseAsFinger_; }

  // ---- Reading (what Input shows).
  const std::vector<Touch>& touches() const { return visibleTouches_; }
  bool GetKey(KeyCode key) const;
  bool GetKeyDown(KeyCode key) const;
  bool GetKeyUp(KeyCode key) const;
  bool anyKey() const;
  bool anyKeyDown() const;
  Vector3 mousePosition() const;
  // Pointer motion this frame in pixels (the first touch's motion while touches stand in for
  // the mouse).
  Vector2 mouseDelta() const;
  Vector2 mouseScrollDelta() const { return {0.0f, scroll_}; }
  // Smoothed key axes merged with the pad, by name; `raw` skips the smoothing.
  float Axis(std::string_view name, bool raw) const;
  // -1 when the name is unknown.
  int ButtonState(std::string_view name, int which) const;

  bool multiTouchEnabled = true;
  // Touches also act as the primary mouse button at the first touch's position.
  bool simulateMouseWithTouches = true;
  bool touchSupported = true;
  bool mousePresent = true;

  void FrameStart(float unscaledDelta) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool mouseAsFinger_ = false;
  std::vector<Touch> visibleTouches_;
  float scroll_ = 0.0f;
};

class Input {
 public:
  // The touch list of this frame, in the order the fingers went down. With multi-touch off only
  // the first touch is listed.
  static int touchCount();
  // A bad index logs an error and gives a touch with fingerId -1 and phase kCanceled.
  static Touch GetTouch(int index);
  static const std::vector<Touch>& touches();
  static bool multiTouchEnabled();
  static void SetMultiTouchEnabled(bool enabled);
  static bool touchSupported();
  static bool mousePresent();

  // Held; went down this frame; came up this frame.
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool anyKey();
  static bool anyKeyDown();

  // Named buttons: "Fire1" (left control, primary pointer button), "Fire2" (left alt,
  // secondary), "Fire3" (left shift, middle), "Jump" (space), "Submit" (return), "Cancel"
  // (escape, also the device's back key). Unknown names log an error once and read false.
  static bool GetButton(std::string_view name);
  static bool GetButtonDown(std::string_view name);
  static bool GetButtonUp(std::string_view name);

  // Named axes: "Horizontal" (A/D, left/right arrows, pad x) and "Vertical" (S/W, down/up
  // arrows, pad y), -1..1, keys smoothed at 3 units per second towards their target and snapping
  // through 0 on reversal; "Mouse X", "Mouse Y" (pointer motion this frame in pixels × 0.1);
  // "Mouse ScrollWheel" (wheel notches this frame × 0.1). Unknown names log an error once and
  // read 0.
  static float GetAxis(std::string_view name);
  static float GetAxisRaw(std::string_view name);

  // Pointer position in pixels (z is 0); the first touch's position while touches stand in for
  // the mouse.
  static Vector3 mousePosition();
  // Button 0 primary, 1 secondary, 2 middle.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vector2 mouseScrollDelta();
};

// Convenience for tests and the autoplay driver: hands out finger ids and wraps the feeding
// calls of the running engine's input system. Everything takes effect at the next frame.
class ScriptedInput {
 public:
  ScriptedInput() : system_(&InputSystem::Get()) {}

  // Puts a new finger down and returns its id (ids count up from 1; the desktop mouse finger
  // is 0).
  int Press(Vector2 position);
  void Move(int fingerId, Vector2 position) { system_->TouchMove(fingerId, position); }
  void Release(int fingerId) { system_->TouchUp(fingerId); }
  void Cancel(int fingerId) { system_->TouchCancel(fingerId); }
  void KeyDown(KeyCode key) { system_->KeyDown(key); }
  void KeyUp(KeyCode key) { system_->KeyUp(key); }
  // Down in the next frame, up in the one after.
  void TapKey(KeyCode key) {
    system_->KeyDown(key);
    system_->KeyUp(key);
  }
  void SetPadAxes(float horizontal, float vertical) { system_->SetPadAxes(horizontal, vertical); }
  InputSystem& system() { return *system_; }

 private:
  InputSystem* system_;
  int nextFinger_ = 1;
};

}  // namespace platform
