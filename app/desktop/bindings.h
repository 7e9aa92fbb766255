// The desktop controls in one table: what each key, mouse button and game-pad control does.
// `skydive play --help` lists it, the first level draws it as hints, and the input mapping
// (controls.h) reads it, so the three never disagree.
#pragma once

#include <array>
#include <span>
#include <string>

#include "menus/key_bindings.h"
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
  kAim,           // held: looks through the scope
  kNextGun,       // in a level the other of gun and launcher; on the upgrade page the next gun
  kPreviousGun,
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

// Every binding, keyboard first, then mouse, then game pad. A key appears at most once. The
// keys of the actions a player can rebind (menus/key_bindings.h) are their defaults here.
std::span<const Binding> Bindings();

// The action a rebindable action is in this table.
Action ActionOf(menus::KeyAction action);

// The action of a key or mouse button (kMouse0..2), or false when it is not bound: the player's
// keys from the settings (GameSettings::Current().keys) for the rebindable actions, this table
// for the rest (moving, Escape, the digits).
bool ActionOfKey(platform::KeyCode key, Action& action);

// The key the game reads when `pressed` goes down: the game listens to fixed keys (Z aims, R
// reloads, Space jumps, Tab shows the help), so a key bound to such an action reaches it as
// that action's key, such a fixed key the player gave away reaches it as nothing (kNone), and
// every other key (the sandbox's E, a key bound to next gun) as itself.
platform::KeyCode GameKeyOf(platform::KeyCode pressed);

// The gun a digit key picks on the upgrade page: 1 for kAlpha1 / kKeypad1 .. 9; 0 otherwise.
int DigitOfKey(platform::KeyCode key);

// The line of the first level's hints for `binding` ("" for none), with the keys the player
// chose for the rebindable actions ("V: jump, parachute" after jump moved to V).
std::string HintOf(const Binding& binding);

// The table as aligned text lines ("  W / Up arrow   move forward ..."), for --help.
std::string BindingsHelp();

}  // namespace desktop
