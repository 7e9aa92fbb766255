// The keys and mouse buttons a player can give each action, as the settings page's KEYS tab
// shows and changes them. Each action has two places (a main key and a spare one); a key or
// button sits in at most one place of all. The whole table is one text value in the store.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/input/input.h"

namespace menus {

// "fire=MOUSE1,F;aim=MOUSE2;..." (see KeyBindings::Format).
inline constexpr const char* kKeyBindingsKey = "SettingsKeyBindings";

enum class KeyAction {
  kFire,
  kAim,       // held: looks through the scope
  kZoom,      // the scope button: zoom in or out
  kReload,
  kGrenade,
  kLauncher,
  kCrouch,
  kJump,      // jump, leave the helicopter, open the parachute
  kNextGun,
  kPreviousGun,
  kPause,
  kHelp,      // in a level it also frees the cursor
  kCount
};
inline constexpr int kKeyActionCount = static_cast<int>(KeyAction::kCount);
inline constexpr int kKeySlots = 2;  // main and spare

// The name in the stored text ("fire") and on the page ("FIRE").
const char* KeyActionName(KeyAction action);
const char* KeyActionLabel(KeyAction action);

// The stored token of a key ("F", "SPACE", "MOUSE1") and the page's name for it ("F", "SPACE",
// "LEFT MOUSE"); "" for kNone. KeyOfToken gives kNone for an unknown token.
std::string KeyToken(platform::KeyCode key);
std::string KeyLabel(platform::KeyCode key);
platform::KeyCode KeyOfToken(std::string_view token);

// Keys that cannot be given to an action: Escape (it cancels and pauses), the movement keys and
// the digits (they pick guns). kNone is not reserved: it empties a place.
bool IsReservedKey(platform::KeyCode key);

struct KeyBindings {
  using Slots = std::array<platform::KeyCode, kKeySlots>;
  std::array<Slots, kKeyActionCount> keys{};

  static KeyBindings Defaults();

  const Slots& Of(KeyAction action) const { return keys[static_cast<size_t>(action)]; }
  // The action whose place holds `key`; nothing for kNone or an unbound key.
  std::optional<KeyAction> ActionOf(platform::KeyCode key) const;

  // Puts `key` into place `slot` (0 main, 1 spare) of `action`. When another place held it,
  // that place takes the key `action` had there (a swap), so a key never has two meanings; the
  // other action is returned. A reserved key changes nothing (the caller says why); kNone
  // empties the place.
  std::optional<KeyAction> Bind(KeyAction action, int slot, platform::KeyCode key);

  // "fire=MOUSE1,F;aim=MOUSE2;zoom=Z;..." with every action in order; an empty spare place is
  // left out ("zoom=Z"), an action with no key at all is "name=".
  std::string Format() const;
  // The table a stored text gives. Entries that cannot be read (an unknown action or key, a
  // reserved key, more than two keys, a key already taken by an earlier entry) leave that
  // action at its default, each with a warning that names the entry; actions not mentioned
  // keep their defaults. Never fails.
  static KeyBindings Parse(std::string_view text);

  bool operator==(const KeyBindings&) const = default;
};

}  // namespace menus
