// The table of every action's keys: its stored text, the swap that keeps one meaning per key,
// and what a damaged stored text gives.
#include "menus/key_bindings.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"

namespace {

using namespace platform;
using menus::KeyAction;
using menus::KeyBindings;

TEST(KeyBindings, TheDefaultsGiveEveryActionAKeyAndReadBackFromTheirStoredText) {
  const KeyBindings d = KeyBindings::Defaults();
  for (int a = 0; a < menus::kKeyActionCount; ++a) {
    EXPECT_NE(d.Of(static_cast<KeyAction>(a))[0], KeyCode::kNone) << a;
  }
  EXPECT_EQ(d.Of(KeyAction::kFire)[0], KeyCode::kMouse0);
  EXPECT_EQ(d.Of(KeyAction::kFire)[1], KeyCode::kF);
  EXPECT_EQ(d.ActionOf(KeyCode::kMouse1), KeyAction::kAim);
  EXPECT_FALSE(d.ActionOf(KeyCode::kB));
  const std::string text = d.Format();
  EXPECT_EQ(text.substr(0, 24), "fire=MOUSE1,F;aim=MOUSE2");
  log::Capture capture;
  EXPECT_EQ(KeyBindings::Parse(text), d);
  KeyBindings changed = d;
  changed.Bind(KeyAction::kHelp, 0, KeyCode::kNone);
  changed.Bind(KeyAction::kJump, 1, KeyCode::kLeftShift);
  EXPECT_EQ(KeyBindings::Parse(changed.Format()), changed);
  EXPECT_FALSE(capture.Contains(log::Level::kWarning, "")) << "a stored table reads clean";
}

TEST(KeyBindings, AKeyTakenFromAnotherActionSwapsPlacesAndReservedKeysAreRefused) {
  KeyBindings b = KeyBindings::Defaults();
  // Reload takes G: grenade gets reload's R, so no key has two meanings.
  EXPECT_EQ(b.Bind(KeyAction::kReload, 0, KeyCode::kG), KeyAction::kGrenade);
  EXPECT_EQ(b.Of(KeyAction::kReload)[0], KeyCode::kG);
  EXPECT_EQ(b.Of(KeyAction::kGrenade)[0], KeyCode::kR);
  // A free key just takes the place.
  EXPECT_FALSE(b.Bind(KeyAction::kCrouch, 1, KeyCode::kLeftControl));
  EXPECT_EQ(b.ActionOf(KeyCode::kLeftControl), KeyAction::kCrouch);
  // Within one action the main and spare places swap.
  EXPECT_FALSE(b.Bind(KeyAction::kFire, 0, KeyCode::kF));
  EXPECT_EQ(b.Of(KeyAction::kFire)[0], KeyCode::kF);
  EXPECT_EQ(b.Of(KeyAction::kFire)[1], KeyCode::kMouse0);
  const KeyBindings before = b;
  for (KeyCode reserved : {KeyCode::kEscape, KeyCode::kW, KeyCode::kDownArrow, KeyCode::kAlpha3,
                           KeyCode::kKeypad7}) {
    EXPECT_FALSE(b.Bind(KeyAction::kPause, 0, reserved));
    EXPECT_EQ(b, before) << menus::KeyToken(reserved);
  }
}

TEST(KeyBindings, AnUnreadableStoredEntryLeavesItsActionAtTheDefaultWithAWarningNamingIt) {
  const KeyBindings d = KeyBindings::Defaults();
  const struct {
    const char* stored;
    const char* warned;  // a part of the warning: the entry's text
    KeyAction action;
    KeyBindings::Slots expected;
  } cases[] = {
      {"reload=T;fire=NOSUCHKEY", "fire=NOSUCHKEY", KeyAction::kFire, d.Of(KeyAction::kFire)},
      {"reload=T;fly=K", "fly=K", KeyAction::kReload, {KeyCode::kT, KeyCode::kNone}},
      {"jump=ESCAPE", "jump=ESCAPE", KeyAction::kJump, d.Of(KeyAction::kJump)},
      {"zoom=1", "zoom=1", KeyAction::kZoom, d.Of(KeyAction::kZoom)},
      {"crouch=C,V,B", "crouch=C,V,B", KeyAction::kCrouch, d.Of(KeyAction::kCrouch)},
      {"pause=K;pause=L", "pause=L", KeyAction::kPause, {KeyCode::kK, KeyCode::kNone}},
      {"garbage;;==;", "garbage", KeyAction::kHelp, d.Of(KeyAction::kHelp)},
      // Two entries with one key: the later one goes without it.
      {"reload=T;grenade=T", "T", KeyAction::kGrenade, {KeyCode::kNone, KeyCode::kNone}},
      // A key the player gave to reload pushes grenade's default out, not the other way.
      {"grenade;reload=G", "G", KeyAction::kReload, {KeyCode::kG, KeyCode::kNone}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    log::Capture capture;
    const KeyBindings b = KeyBindings::Parse(c.stored);
    EXPECT_EQ(b.Of(c.action), c.expected);
    EXPECT_TRUE(capture.Contains(log::Level::kWarning, c.warned));
    EXPECT_TRUE(capture.Contains(log::Level::kWarning, menus::kKeyBindingsKey));
    // One key, one meaning, whatever the text said.
    for (int k = 1; k < static_cast<int>(KeyCode::kCount); ++k) {
      int uses = 0;
      for (const auto& slots : b.keys) {
        for (KeyCode key : slots) uses += key == static_cast<KeyCode>(k) ? 1 : 0;
      }
      EXPECT_LE(uses, 1) << menus::KeyToken(static_cast<KeyCode>(k));
    }
  }
}

}  // namespace
