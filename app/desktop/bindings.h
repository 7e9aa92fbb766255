// The desktop controls in one table: what each key, mouse button and game-pad control does.
// `skydive play --help` lists it, the first level draws it as hints, and the input mapping
// (controls.h) reads it, so the three never disagree.
#pragma once

#include <array>
#include <span>
#include <string>

#include "platform/input/input.h"

namespace desktop {

// What a control does in the game.
enum class Action {
  kMoveUp,        // a finger on the move stick, pushed up (forward)
  kMoveDown,
  kMoveLeft,
  kMoveRight,
  kJump,          // the jump button of the helicopter or of the ground, and the parachute key
  kCrouch,
  kReload,
  kGrenade,
  kLauncher,
  kZoom,          // held: aims down the sights
  kFire,          // held: fires
  kBack,          // the device's back key (the exit prompt)
  kPause,
  kMouseLookToggle,
  kFullScreenToggle,
  kPickGun,       // 1..9: the upgrade page steps to that gun
  kTouch,         // the left mouse button is a finger
  kLook,          // mouse motion turns the view while the right button is held
  kPadMove,       // left stick
  kPadLook,       // right stick
};

// One line of the table. `keys` are the keyboard keys that do it (kNone for the unused places,
// and for controls that are not platform keys: mouse, pad, F11).
struct Binding {
  std::array<platform::KeyCode, 2> keys{platform::KeyCode::kNone, platform::KeyCode::kNone};
  Action action = Action::kJump;
  const char* control = "";      // as a person names it: "W", "Left mouse", "Pad A"
  const char* description = "";  // what it does, as the help says it
  const char* hint = "";         // the short line of the first level's hints; "" for none
};

// Every binding, keyboard first, then mouse, then game pad. A key appears at most once.
std::span<const Binding> Bindings();

// The action of a key, or false when the key is not bound.
bool ActionOfKey(platform::KeyCode key, Action& action);

// The gun a digit key picks on the upgrade page: 1 for kAlpha1 / kKeypad1 .. 9; 0 otherwise.
int DigitOfKey(platform::KeyCode key);

// The table as aligned text lines ("  W / Up arrow   move forward ..."), for --help.
std::string BindingsHelp();

}  // namespace desktop
