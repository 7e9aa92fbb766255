// Turns desktop input (keyboard, mouse, game pad) into what the game reads: fingers on the
// on-screen controls, as a phone player's, plus the keys and buttons the game also listens to.
// The front end calls the event functions as the window reports them and Update once before
// each engine frame; everything it feeds takes effect in the next frame, as any input source.
//
// Points are screen pixels, origin bottom-left, y up (the interface's coordinates).
#pragma once

#include <map>
#include <set>
#include <string>

#include "desktop/bindings.h"
#include "platform/core/math.h"
#include "platform/input/input.h"

namespace desktop {

// Finger ids the controls use: the mouse is platform::kMouseFingerId (0); scripted sources
// count up from 1, so these sit far above them.
inline constexpr int kStickFinger = 900;
inline constexpr int kLookFinger = 901;
inline constexpr int kButtonFingerBase = 910;  // + the action's number
inline constexpr int kEscapeFinger = 980;     // Escape's tap on a level's pause or close button
inline constexpr int kTapFinger = 981;        // one-frame taps: the wheel's and digits' gun change

// The store's switch of the game pad's aim assist: 1 (the default) on, 0 off.
inline constexpr const char* kPadAimAssistKey = "PadAimAssist";
bool PadAimAssistOn();

// Whether the active scene is a level (the helicopter, the dive and the fight).
bool InLevel();
// A level with its pause button shown and time running: the mouse looks and the cursor is
// captured then.
bool LevelInPlay();

// The point of a shown on-screen control where a finger presses it and not something drawn
// over it: its centre when free, else the first free point of a grid over it. False when no
// active object has that name or none of it can be touched.
bool ControlPoint(const std::string& name, platform::Vector2& point);

class Controls {
 public:
  explicit Controls(platform::InputSystem& input);

  // Keyboard. Bound keys act (see bindings.h); every key, bound or not, also reaches the game
  // as a key, except movement keys while they hold a finger on a move stick.
  void KeyDown(platform::KeyCode key);
  void KeyUp(platform::KeyCode key);
  // Mouse: position in pixels, motion in pixels since the last event (y up). Button 0 left,
  // 1 right, 2 middle.
  void MouseMove(platform::Vector2 position, platform::Vector2 motion);
  void MouseButton(int button, bool down, platform::Vector2 position);
  void Scroll(float notches);
  // Game pad: sticks -1..1 with y up (0 left stick, 1 right stick); triggers 0..1 (0 left,
  // 1 right); buttons by the action they are bound to.
  void PadStick(int stick, platform::Vector2 value);
  void PadTrigger(int trigger, float value);
  void PadButton(Action action, bool down);

  // Once per frame, `dt` seconds after the last: moves the stick finger to where the keys and
  // the pad push it, turns the view by the right stick, steps the upgrade page towards a
  // picked gun.
  void Update(float dt);
  // Lifts every finger and key the controls hold (the window lost focus).
  void ReleaseAll();

  // Mouse look: the mouse turns the view without a button held, the left button fires and the
  // right one aims through the scope. On by itself while a level is in play (Tab there turns
  // it off and on), off everywhere else.
  bool mouseLook() const { return mouseLook_; }
  void SetMouseLook(bool on);
  // True once after the full-screen key; the front end switches the window.
  bool TakeFullScreenToggle();

 private:
  void Act(Action action, bool down);
  void MouseButtonInLook(int button, platform::KeyCode key, bool down);
  void ReleaseMouseHeld();
  void HoldButton(Action action, bool down);
  void EscapeInLevel();
  // Pauses a level whose pause button shows but takes no touches (the first level's tutorial
  // locks it); false when the button is free to press, or there is nothing to pause.
  bool PauseLockedLevel();
  // Presses the named shown control for one frame; false when it is not there to press.
  bool TapOnce(const std::string& name);
  void StartLook();
  void StopLook();
  void MoveLook(platform::Vector2 motion);
  platform::Vector2 StickPush() const;
  void UpdateStick();
  void UpdateGunPick();

  platform::InputSystem& input_;
  std::map<platform::KeyCode, Action> moveKeys_;  // movement keys held down
  std::set<int> buttonFingers_;      // fingers down on on-screen buttons
  // Keys pressed and not yet released, each with the key the game was given for it (kNone:
  // none).
  std::map<platform::KeyCode, platform::KeyCode> keysFed_;
  struct MouseHeld {
    Action action;
    platform::KeyCode gameKey;
  };
  std::map<int, MouseHeld> mouseHeld_;  // mouse buttons held while the mouse looks
  std::set<int> mouseTaken_;            // presses the settings page took as a binding
  bool stickDown_ = false;
  bool stickFresh_ = false;   // put down since the last Update: not pushed yet
  bool stickLifted_ = false;  // lifted since the last Update: not put down again yet
  bool lookLifted_ = false;
  platform::Vector2 stickCentre_{0.0f};
  float stickRadius_ = 60.0f;
  std::string stickName_;
  bool lookDown_ = false;
  bool lookWanted_ = false;  // right button held or mouse look on
  platform::Vector2 lookAnchor_{0.0f};
  platform::Vector2 lookPoint_{0.0f};
  bool mouseLook_ = false;
  bool rightHeld_ = false;
  bool lookOff_ = false;    // Tab turned mouse look off in this level
  bool tapDown_ = false;    // kTapFinger is down, lifted in the next Update
  platform::Vector2 padMove_{0.0f};
  platform::Vector2 padLook_{0.0f};
  bool padFire_ = false, padZoom_ = false;
  int gunTarget_ = -1;  // gun index the upgrade page should reach; -1 none
  int gunSteps_ = 0;    // frames left before giving up
  int gunLastIndex_ = -1;
  bool gunTapDown_ = false;
  bool fullScreenToggle_ = false;
};

}  // namespace desktop
