/*
 * Turns pressed keys into actions and into the keys the game itself reads, and builds the help and
 * hint texts about them. One constant table pairs controls with actions and texts; a second lists
 * the actions whose keys the player may change. Key lookups ask the current game settings first
 * and fall back on the tables. Nothing is cached here, so each call works from the settings as
 * they stand at that moment.
 */
#include "desktop/bindings.h"

#include <fmt/format.h>

#include <algorithm>

#include "menus/settings_page.h"

namespace desktop {

using platform::KeyCode;

namespace {

constexpr KeyCode kNo = KeyCode::kNone;

// For an action also listed in kRebindable, the key column does not decide input: ActionOfKey
// skips such rows and takes the keys from the settings. Rows with two kNo entries match no key and
// serve the texts only.
constexpr std::array kBindings{
    Binding{{KeyCode::kW, KeyCode::kUpArrow}, Action::kMoveUp, "W / Up arrow",
            "move forward (a finger on the move stick)", "W A S D / arrows: move"},
    Binding{{KeyCode::kS, KeyCode::kDownArrow}, Action::kMoveDown, "S / Down arrow", "move back"},
    Binding{{KeyCode::kA, KeyCode::kLeftArrow}, Action::kMoveLeft, "A / Left arrow", "move left"},
    Binding{{KeyCode::kD, KeyCode::kRightArrow}, Action::kMoveRight, "D / Right arrow",
            "move right"},
    Binding{{KeyCode::kSpace, kNo}, Action::kJump, "Space",
            "jump; leave the helicopter; open the parachute",
            "Space: jump, parachute"},
    Binding{{KeyCode::kC, kNo}, Action::kCrouch, "C", "crouch", "C: crouch"},
    Binding{{KeyCode::kR, kNo}, Action::kReload, "R", "reload", "R: reload"},
    Binding{{KeyCode::kG, kNo}, Action::kGrenade, "G", "throw a grenade", "G: grenade"},
    Binding{{KeyCode::kQ, kNo}, Action::kLauncher, "Q", "rocket launcher", "Q: launcher"},
    Binding{{KeyCode::kZ, kNo}, Action::kZoom, "Z", "zoom in or out (the scope button)", "Z: zoom"},
    Binding{{KeyCode::kF, kNo}, Action::kFire, "F", "fire (hold)", "F / left mouse: fire"},
    Binding{{KeyCode::kEscape, kNo}, Action::kBack, "Escape",
            "in a level: pause, or close the page on top; on the menu: close the settings, else the exit prompt",
            "Esc: pause"},
    Binding{{KeyCode::kP, kNo}, Action::kPause, "P", "pause", "P: pause"},
    Binding{{KeyCode::kTab, kNo}, Action::kMouseLookToggle, "Tab",
            "in a level: mouse look off/on (on by itself: the mouse turns the view, the left "
            "button fires, the right one aims); elsewhere: show the help",
            "Tab: free the cursor"},
    Binding{{kNo, kNo}, Action::kFullScreenToggle, "F11", "full screen on/off"},
    Binding{{kNo, kNo}, Action::kPickGun, "1..9 / wheel",
            "pick that gun on the upgrade page; in a level 1 the gun, 2 the launcher, the "
            "wheel the other one"},
    Binding{{kNo, kNo}, Action::kTouch, "Left mouse",
            "a finger on pages and menus: buttons, the stick, drags; fires in a level",
            "left mouse: fire"},
    Binding{{kNo, kNo}, Action::kLook, "Mouse / right mouse",
            "in a level the mouse looks and the right button held aims; elsewhere right "
            "mouse drag looks",
            "right mouse: aim"},
    Binding{{kNo, kNo}, Action::kPadMove, "Pad left stick", "move"},
    Binding{{kNo, kNo}, Action::kPadLook, "Pad right stick",
            "look around (slower over a bot; `prefs set PadAimAssist 0` turns that off)"},
    Binding{{kNo, kNo}, Action::kFire, "Pad right trigger", "fire"},
    Binding{{kNo, kNo}, Action::kZoom, "Pad left trigger", "zoom"},
    Binding{{kNo, kNo}, Action::kJump, "Pad A", "jump"},
    Binding{{kNo, kNo}, Action::kReload, "Pad X", "reload"},
    Binding{{kNo, kNo}, Action::kGrenade, "Pad Y", "throw a grenade"},
    Binding{{kNo, kNo}, Action::kCrouch, "Pad left shoulder", "crouch"},
    Binding{{kNo, kNo}, Action::kLauncher, "Pad right shoulder", "rocket launcher"},
    Binding{{kNo, kNo}, Action::kBack, "Pad B / Back", "back"},
    Binding{{kNo, kNo}, Action::kPause, "Pad Start", "pause"},
};

}  // namespace

// The span views a constant with static storage, so it stays valid for the whole run.
std::span<const Binding> Bindings() { return kBindings; }

// Returns 1 to 9 for a digit on the main row or the keypad, and 0 for every other key, the zero
// keys included.
int DigitOfKey(KeyCode key) {
  const int k = static_cast<int>(key);
  for (int d = 1; d <= 9; ++d) {
    // Relies on the digit codes being consecutive: kAlpha0 + 3 has to be the 3 key.
    if (k == static_cast<int>(KeyCode::kAlpha0) + d ||
        k == static_cast<int>(KeyCode::kKeypad0) + d) {
      return d;
    }
  }
  return 0;
}

namespace {

using menus::KeyAction;

struct Rebindable {
  KeyAction key;
  Action action;
  KeyCode gameKey;  // what the game itself reads for it; kNone: it only taps on-screen buttons
};
// RebindableOf indexes this by the value of KeyAction, so the rows must stay in the order of that
// enum. Aim and zoom share Z as their game key.
constexpr std::array<Rebindable, menus::kKeyActionCount> kRebindable{{
    {KeyAction::kFire, Action::kFire, KeyCode::kF},
    {KeyAction::kAim, Action::kAim, KeyCode::kZ},
    {KeyAction::kZoom, Action::kZoom, KeyCode::kZ},
    {KeyAction::kReload, Action::kReload, KeyCode::kR},
    {KeyAction::kGrenade, Action::kGrenade, KeyCode::kG},
    {KeyAction::kLauncher, Action::kLauncher, KeyCode::kQ},
    {KeyAction::kCrouch, Action::kCrouch, KeyCode::kC},
    {KeyAction::kJump, Action::kJump, KeyCode::kSpace},
    {KeyAction::kNextGun, Action::kNextGun, kNo},
    {KeyAction::kPreviousGun, Action::kPreviousGun, kNo},
    {KeyAction::kPause, Action::kPause, KeyCode::kP},
    {KeyAction::kHelp, Action::kMouseLookToggle, KeyCode::kTab},
}};

bool IsRebindable(Action action) {
  return std::any_of(kRebindable.begin(), kRebindable.end(),
                     [action](const Rebindable& r) { return r.action == action; });
}

const Rebindable& RebindableOf(KeyAction key) { return kRebindable[static_cast<size_t>(key)]; }

}  // namespace

Action ActionOf(KeyAction action) { return RebindableOf(action).action; }

// Translates a physical key into the one the game expects. With fire moved from F to J, J gives F,
// while F, now bound to nothing, gives kNone. A key that is neither bound nor a game key in
// kRebindable, such as an unbound W, passes through unchanged.
KeyCode GameKeyOf(KeyCode pressed) {
  if (pressed == kNo) return kNo;
  if (const auto bound = menus::GameSettings::Current().keys.ActionOf(pressed)) {
    const KeyCode game = RebindableOf(*bound).gameKey;
    return game != kNo ? game : pressed;  // an action the game does not read leaves the key be
  }
  for (const Rebindable& r : kRebindable) {
    if (r.gameKey == pressed) return kNo;  // given away: the game must not see it act
  }
  return pressed;
}

// The player's keys win over digits, and digits over the fixed table, so a digit bound to reload
// no longer picks a gun. On false, `action` is left untouched. For kPickGun the caller still needs
// DigitOfKey to learn which gun.
bool ActionOfKey(KeyCode key, Action& action) {
  if (key == kNo) return false;
  if (const auto bound = menus::GameSettings::Current().keys.ActionOf(key)) {
    action = ActionOf(*bound);
    return true;
  }
  if (DigitOfKey(key) != 0) {
    action = Action::kPickGun;
    return true;
  }
  for (const Binding& b : kBindings) {
    if (IsRebindable(b.action)) continue;  // the player's keys above decide these
    if (b.keys[0] == key || b.keys[1] == key) {
      action = b.action;
      return true;
    }
  }
  return false;
}

// Rebuilds a hint around the player's present keys: with fire on J and K, "F / left mouse: fire"
// becomes "J / K: fire", provided KeyLabel names them so. Hints of actions that cannot be rebound
// come back as written.
std::string HintOf(const Binding& binding) {
  const std::string_view hint = binding.hint;
  if (hint.empty()) return "";
  // The mouse's own lines: its buttons are bound like keys, so fire and aim name them.
  if (binding.action == Action::kTouch) return "";
  // Aim has no row of its own in kBindings; the look row's hint, "right mouse: aim", stands for
  // it.
  const Action action = binding.action == Action::kLook ? Action::kAim : binding.action;
  if (!IsRebindable(action)) return std::string(hint);
  const size_t colon = hint.find(": ");
  // The 2 skips the colon and the space, leaving just the words after them.
  const std::string_view what = colon == std::string_view::npos ? hint : hint.substr(colon + 2);
  const menus::KeyBindings& keys = menus::GameSettings::Current().keys;
  std::string names;
  for (const Rebindable& r : kRebindable) {
    if (r.action != action) continue;
    for (KeyCode k : keys.Of(r.key)) {
      if (k == kNo) continue;
      if (!names.empty()) names += " / ";
      names += menus::KeyLabel(k);
    }
  }
  if (names.empty()) return "";  // the player left it without a key
  return fmt::format("{}: {}", names, what);
}

// Lists the table's own control names, so keys the player has changed do not show here.
std::string BindingsHelp() {
  size_t width = 0;
  // The longest control name sets the column width, which is why the table is walked once before
  // any line is written.
  for (const Binding& b : kBindings) width = std::max(width, std::string_view(b.control).size());
  std::string text;
  for (const Binding& b : kBindings) {
    text += fmt::format("  {:<{}}  {}\n", b.control, width, b.description);
  }
  return text;
}

}  // namespace desktop
