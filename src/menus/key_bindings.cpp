/*
 * Keeps the table that gives every action its two keys, and turns it into one line of text and
 * back. Format writes each place through KeyToken, and Parse reads it through KeyOfToken, which
 * searches by calling KeyToken, so both directions share one set of names. Parse lays the readable
 * entries over Defaults and then clears repeated keys; Bind keeps keys unique afterwards by
 * swapping. The code that edits or reads the table by hand has to keep that uniqueness, because
 * ActionOf stops at the first match.
 */
#include "menus/key_bindings.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "platform/core/log.h"

namespace menus {

using platform::KeyCode;

namespace {

struct ActionNames {
  const char* name;
  const char* label;
};
// Indexed by the value of KeyAction, so the rows must stay in the enum's order. A missing row
// would leave null pointers at the end, and one too many does not compile.
constexpr std::array<ActionNames, kKeyActionCount> kActionNames{{
    {"fire", "FIRE"},
    {"aim", "AIM (SCOPE)"},
    {"zoom", "ZOOM"},
    {"reload", "RELOAD"},
    {"grenade", "GRENADE"},
    {"launcher", "LAUNCHER"},
    {"crouch", "CROUCH"},
    {"jump", "JUMP / CHUTE"},
    {"nextgun", "NEXT GUN"},
    {"previousgun", "PREVIOUS GUN"},
    {"pause", "PAUSE"},
    {"help", "HELP"},
}};

struct KeyNames {
  KeyCode key;
  // Goes into the stored text, so changing it makes texts saved earlier unreadable for that key.
  // It must not contain ',' or ';', which Parse splits on.
  const char* token;
  const char* label;
};
// Keys whose token is not their letter or digit.
constexpr KeyNames kKeyNames[] = {
    {KeyCode::kSpace, "SPACE", "SPACE"},
    {KeyCode::kReturn, "RETURN", "ENTER"},
    {KeyCode::kEscape, "ESCAPE", "ESC"},
    {KeyCode::kTab, "TAB", "TAB"},
    {KeyCode::kBackspace, "BACKSPACE", "BACKSPACE"},
    {KeyCode::kLeftShift, "LSHIFT", "LEFT SHIFT"},
    {KeyCode::kRightShift, "RSHIFT", "RIGHT SHIFT"},
    {KeyCode::kLeftControl, "LCTRL", "LEFT CTRL"},
    {KeyCode::kRightControl, "RCTRL", "RIGHT CTRL"},
    {KeyCode::kLeftAlt, "LALT", "LEFT ALT"},
    {KeyCode::kRightAlt, "RALT", "RIGHT ALT"},
    {KeyCode::kUpArrow, "UP", "UP"},
    {KeyCode::kDownArrow, "DOWN", "DOWN"},
    {KeyCode::kLeftArrow, "LEFT", "LEFT"},
    {KeyCode::kRightArrow, "RIGHT", "RIGHT"},
    {KeyCode::kMouse0, "MOUSE1", "LEFT MOUSE"},
    {KeyCode::kMouse1, "MOUSE2", "RIGHT MOUSE"},
    {KeyCode::kMouse2, "MOUSE3", "MIDDLE MOUSE"},
};

// Relies on the key codes of a group being consecutive: kKeypad7 counted from kKeypad0 gives 7.
int Offset(KeyCode key, KeyCode first) { return static_cast<int>(key) - static_cast<int>(first); }

bool InRange(KeyCode key, KeyCode first, KeyCode last) {
  return Offset(key, first) >= 0 && Offset(key, last) <= 0;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Empty parts are kept: "F," gives "F" and "", and an empty text gives one empty part. The parts
// are views into `s`, so its characters must outlive them.
std::vector<std::string_view> Split(std::string_view s, char by) {
  std::vector<std::string_view> parts;
  for (size_t at = 0;;) {
    const size_t end = s.find(by, at);
    parts.push_back(s.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) return parts;
    at = end + 1;
  }
}

std::optional<KeyAction> ActionOfName(std::string_view name) {
  for (int i = 0; i < kKeyActionCount; ++i) {
    if (name == kActionNames[static_cast<size_t>(i)].name) return static_cast<KeyAction>(i);
  }
  return std::nullopt;
}

// The keys of one stored entry's value ("MOUSE1,F"), or why they cannot be used.
bool ReadSlots(std::string_view value, KeyBindings::Slots& slots, std::string& why) {
  // Cleared first, but a later failure can leave the first place filled, so the caller must drop
  // `slots` when this returns false.
  slots = {KeyCode::kNone, KeyCode::kNone};
  value = Trim(value);
  if (value.empty()) return true;  // no key at all: the player emptied both places
  const std::vector<std::string_view> tokens = Split(value, ',');
  if (tokens.size() > static_cast<size_t>(kKeySlots)) {
    why = "it gives more than two keys";
    return false;
  }
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string_view token = Trim(tokens[i]);
    const KeyCode key = KeyOfToken(token);
    // An empty token ends here too: "F," is refused as a whole because its second part is no key.
    if (key == KeyCode::kNone) {
      why = "'" + std::string(token) + "' is no key";
      return false;
    }
    if (IsReservedKey(key)) {
      why = KeyLabel(key) + " is kept for moving, picking guns or pausing";
      return false;
    }
    slots[i] = key;
  }
  // "F,F" keeps F as the main key only, so the later search for repeated keys finds nothing to
  // warn about.
  if (slots[0] == slots[1]) slots[1] = KeyCode::kNone;
  return true;
}

}  // namespace

const char* KeyActionName(KeyAction action) {
  return kActionNames[static_cast<size_t>(action)].name;
}

const char* KeyActionLabel(KeyAction action) {
  return kActionNames[static_cast<size_t>(action)].label;
}

std::string KeyToken(KeyCode key) {
  // The letter comes from the distance to kA: kC is 2 further, which gives 'C'.
  if (InRange(key, KeyCode::kA, KeyCode::kZ)) return std::string(1, static_cast<char>('A' + Offset(key, KeyCode::kA)));
  if (InRange(key, KeyCode::kAlpha0, KeyCode::kAlpha9)) {
    return std::string(1, static_cast<char>('0' + Offset(key, KeyCode::kAlpha0)));
  }
  if (InRange(key, KeyCode::kKeypad0, KeyCode::kKeypad9)) {
    return "KP" + std::to_string(Offset(key, KeyCode::kKeypad0));
  }
  for (const KeyNames& n : kKeyNames) {
    if (n.key == key) return n.token;
  }
  // kNone and keys without a token end here, so an empty result means the key cannot be stored.
  return "";
}

std::string KeyLabel(KeyCode key) {
  // The table is searched before KeyToken because its labels can differ from the tokens: kReturn
  // is stored as "RETURN" but shown as "ENTER". Letters and digits fall through to their token.
  for (const KeyNames& n : kKeyNames) {
    if (n.key == key) return n.label;
  }
  if (InRange(key, KeyCode::kKeypad0, KeyCode::kKeypad9)) {
    return "PAD " + std::to_string(Offset(key, KeyCode::kKeypad0));
  }
  return KeyToken(key);
}

KeyCode KeyOfToken(std::string_view token) {
  // KeyToken gives "" for keys it does not know, so without this check an empty token would match
  // the first of them.
  if (token.empty()) return KeyCode::kNone;
  // Tries every key instead of keeping a second table, so a token added to kKeyNames is readable
  // at once.
  for (int k = static_cast<int>(KeyCode::kNone) + 1; k < static_cast<int>(KeyCode::kCount); ++k) {
    if (KeyToken(static_cast<KeyCode>(k)) == token) return static_cast<KeyCode>(k);
  }
  return KeyCode::kNone;
}

bool IsReservedKey(KeyCode key) {
  switch (key) {
    case KeyCode::kEscape:
    case KeyCode::kW:
    case KeyCode::kA:
    case KeyCode::kS:
    case KeyCode::kD:
    case KeyCode::kUpArrow:
    case KeyCode::kDownArrow:
    case KeyCode::kLeftArrow:
    case KeyCode::kRightArrow:
      return true;
    default:
      // Only 1 to 9 are reserved; 0 and keypad 0 can still be given to an action.
      return InRange(key, KeyCode::kAlpha1, KeyCode::kAlpha9) ||
             InRange(key, KeyCode::kKeypad1, KeyCode::kKeypad9);
  }
}

// This table must hold no key twice and no reserved key. Nothing checks that here, and Parse
// starts from it.
KeyBindings KeyBindings::Defaults() {
  KeyBindings b;
  const auto set = [&b](KeyAction a, KeyCode main, KeyCode spare = KeyCode::kNone) {
    b.keys[static_cast<size_t>(a)] = {main, spare};
  };
  // The left button fires and the right one aims while the mouse looks; the keys are the
  // ones the first level's hints have always named.
  set(KeyAction::kFire, KeyCode::kMouse0, KeyCode::kF);
  set(KeyAction::kAim, KeyCode::kMouse1);
  set(KeyAction::kZoom, KeyCode::kZ);
  set(KeyAction::kReload, KeyCode::kR);
  set(KeyAction::kGrenade, KeyCode::kG);
  set(KeyAction::kLauncher, KeyCode::kQ);
  set(KeyAction::kCrouch, KeyCode::kC);
  set(KeyAction::kJump, KeyCode::kSpace);
  set(KeyAction::kNextGun, KeyCode::kE);
  set(KeyAction::kPreviousGun, KeyCode::kX);
  set(KeyAction::kPause, KeyCode::kP);
  set(KeyAction::kHelp, KeyCode::kTab);
  return b;
}

std::optional<KeyAction> KeyBindings::ActionOf(KeyCode key) const {
  // Empty places hold kNone, so without this check kNone would be answered with the first action
  // that has a free place, which is kAim in the default table.
  if (key == KeyCode::kNone) return std::nullopt;
  for (int i = 0; i < kKeyActionCount; ++i) {
    const Slots& s = keys[static_cast<size_t>(i)];
    if (s[0] == key || s[1] == key) return static_cast<KeyAction>(i);
  }
  return std::nullopt;
}

std::optional<KeyAction> KeyBindings::Bind(KeyAction action, int slot, KeyCode key) {
  assert(slot >= 0 && slot < kKeySlots);
  if (IsReservedKey(key)) return std::nullopt;
  KeyCode& place = keys[static_cast<size_t>(action)][static_cast<size_t>(slot)];
  if (place == key) return std::nullopt;
  // Example from the defaults: putting kF into the main place of kAim finds F as the spare key of
  // kFire. That place takes kMouse1, kAim gets F and kFire is returned.
  const KeyCode given = place;
  std::optional<KeyAction> other;
  // Clearing a place must skip the search, or the key just removed would move into the first empty
  // place.
  if (key != KeyCode::kNone) {
    // The inner break leaves only the two places of one action; `other` being set ends the outer
    // loop.
    for (int i = 0; i < kKeyActionCount && !other; ++i) {
      for (KeyCode& k : keys[static_cast<size_t>(i)]) {
        if (k == key && &k != &place) {
          k = given;  // the swap: the other place takes what this one held
          other = static_cast<KeyAction>(i);
          break;
        }
      }
    }
  }
  place = key;
  // A swap inside one action (main <-> spare) is no loss to report.
  if (other == action) return std::nullopt;
  return other;
}

std::string KeyBindings::Format() const {
  std::string text;
  for (int i = 0; i < kKeyActionCount; ++i) {
    const Slots& s = keys[static_cast<size_t>(i)];
    if (i > 0) text += ';';
    text += KeyActionName(static_cast<KeyAction>(i));
    text += '=';
    bool first = true;
    for (KeyCode k : s) {
      // An empty main place leaves no mark in the text, so a key held only as the spare is written
      // "aim=F" and comes back as the main key.
      if (k == KeyCode::kNone) continue;
      if (!first) text += ',';
      text += KeyToken(k);
      first = false;
    }
  }
  return text;
}

KeyBindings KeyBindings::Parse(std::string_view text) {
  const KeyBindings defaults = Defaults();
  KeyBindings b = defaults;
  // Marks the actions whose keys came from the text. It catches second entries and decides the
  // order of the passes below.
  std::array<bool, kKeyActionCount> read{};
  for (std::string_view entry : Split(text, ';')) {
    entry = Trim(entry);
    if (entry.empty()) continue;
    const size_t eq = entry.find('=');
    // Without a '=' the position is npos and the name is the whole entry; the check below then
    // refuses it even if it names an action.
    const std::string_view name = Trim(entry.substr(0, eq));
    const std::optional<KeyAction> action = ActionOfName(name);
    if (eq == std::string_view::npos || !action) {
      platform::log::Warning("settings: {} entry '{}' names no action; it is left out",
                             kKeyBindingsKey, entry);
      continue;
    }
    const size_t index = static_cast<size_t>(*action);
    if (read[index]) {
      platform::log::Warning("settings: {} entry '{}' gives '{}' a second time; the first stays",
                             kKeyBindingsKey, entry, name);
      continue;
    }
    Slots slots;
    std::string why;
    if (!ReadSlots(entry.substr(eq + 1), slots, why)) {
      platform::log::Warning("settings: {} entry '{}' cannot be used ({}); {} keeps its default",
                             kKeyBindingsKey, entry, why, name);
      continue;
    }
    b.keys[index] = slots;
    // Set only after success, so when an entry is refused, a later one for the same action can
    // still count.
    read[index] = true;
  }
  // One key, one meaning: a key met again in a later place leaves that place. Read entries
  // come first, so a default never pushes out a key the player chose.
  std::vector<KeyCode> seen;
  // Example: "zoom=R" puts R on zoom in the first pass; in the second the default R of reload is
  // already seen, so reload ends up with no key. Within one pass the action earlier in the enum
  // keeps the key, whatever the order of the text.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < kKeyActionCount; ++i) {
      if (read[static_cast<size_t>(i)] != (pass == 0)) continue;
      for (KeyCode& k : b.keys[static_cast<size_t>(i)]) {
        // Many places may be empty at once, so kNone never counts as a repeated key.
        if (k == KeyCode::kNone) continue;
        if (std::find(seen.begin(), seen.end(), k) != seen.end()) {
          platform::log::Warning("settings: {} gives {} to two actions; {} goes without it",
                                 kKeyBindingsKey, KeyToken(k),
                                 KeyActionName(static_cast<KeyAction>(i)));
          k = KeyCode::kNone;
          continue;
        }
        seen.push_back(k);
      }
    }
  }
  return b;
}

}  // namespace menus
