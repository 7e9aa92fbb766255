/*
 * Checks the desktop key table, the help and hint texts made from it, and the parser for the
 * window size option. The table from desktop::Bindings() is the reference: no key may appear in it
 * twice, and the help must carry the name and description of each row. The hints also depend on
 * the player's stored key choices, so that test works on a store in memory and puts the shared
 * settings back when it is done.
 */
#include "desktop/bindings.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "menus/settings_page.h"
#include "platform/services/kv_store.h"

#include "desktop/play_command.h"

namespace {

using desktop::Action;
using platform::KeyCode;

TEST(Bindings, KeysActAsTheTableSaysAndEachKeyHasOneMeaning) {
  // For rows that are not bound the action is only a filler; it is not compared.
  const struct {
    KeyCode key;
    bool bound;
    Action action;
  } cases[] = {
      {KeyCode::kW, true, Action::kMoveUp},        {KeyCode::kUpArrow, true, Action::kMoveUp},
      {KeyCode::kA, true, Action::kMoveLeft},      {KeyCode::kRightArrow, true, Action::kMoveRight},
      {KeyCode::kSpace, true, Action::kJump},      {KeyCode::kC, true, Action::kCrouch},
      {KeyCode::kR, true, Action::kReload},        {KeyCode::kG, true, Action::kGrenade},
      {KeyCode::kQ, true, Action::kLauncher},      {KeyCode::kZ, true, Action::kZoom},
      {KeyCode::kEscape, true, Action::kBack},     {KeyCode::kP, true, Action::kPause},
      {KeyCode::kTab, true, Action::kMouseLookToggle},
      {KeyCode::kAlpha3, true, Action::kPickGun},  {KeyCode::kKeypad9, true, Action::kPickGun},
      {KeyCode::kX, true, Action::kPreviousGun},   {KeyCode::kE, true, Action::kNextGun},
      {KeyCode::kMouse0, true, Action::kFire},     {KeyCode::kMouse1, true, Action::kAim},
      {KeyCode::kAlpha0, false, Action::kJump},    {KeyCode::kB, false, Action::kJump},
      {KeyCode::kNone, false, Action::kJump},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    // The result says whether the key is bound, and the action comes back through the second
    // argument.
    Action action = Action::kJump;
    EXPECT_EQ(desktop::ActionOfKey(c.key, action), c.bound);
    if (c.bound) {
      EXPECT_EQ(action, c.action);
    }
  }
  std::map<KeyCode, int> uses;
  for (const desktop::Binding& b : desktop::Bindings()) {
    for (KeyCode k : b.keys) {
      // kNone marks an empty key slot and may occur in many rows, so it is left out of the count.
      if (k != KeyCode::kNone) ++uses[k];
    }
  }
  for (const auto& [key, count] : uses) EXPECT_EQ(count, 1) << static_cast<int>(key);
  EXPECT_EQ(desktop::DigitOfKey(KeyCode::kAlpha1), 1);
  EXPECT_EQ(desktop::DigitOfKey(KeyCode::kKeypad7), 7);
  // 0 is the answer for a key that picks no gun, and Alpha0 is such a key.
  EXPECT_EQ(desktop::DigitOfKey(KeyCode::kAlpha0), 0);
}

TEST(Bindings, TheHelpListsEveryControlOnItsOwnLine) {
  const std::string help = desktop::BindingsHelp();
  for (const desktop::Binding& b : desktop::Bindings()) {
    // The space after the name keeps a control from being found merely as the start of a longer
    // name.
    EXPECT_NE(help.find(std::string(b.control) + " "), std::string::npos) << b.control;
    EXPECT_NE(help.find(b.description), std::string::npos) << b.description;
  }
}

TEST(Bindings, TheFirstLevelsHintsNameTheKeysThePlayerChose) {
  // The store is swapped before the reload so that the settings are read from the empty one, which
  // gives the default keys.
  platform::PlayerPrefs::Use(std::make_shared<platform::MemoryStore>());
  menus::GameSettings::Reload();
  auto hints = [] {
    std::string all;
    for (const desktop::Binding& b : desktop::Bindings()) {
      const std::string hint = desktop::HintOf(b);
      if (!hint.empty()) all += hint + "\n";
    }
    return all;
  };
  EXPECT_NE(hints().find("SPACE: jump, parachute\n"), std::string::npos) << hints();
  EXPECT_NE(hints().find("LEFT MOUSE / F: fire\n"), std::string::npos) << hints();
  EXPECT_NE(hints().find("RIGHT MOUSE: aim\n"), std::string::npos) << hints();
  EXPECT_NE(hints().find("W A S D / arrows: move\n"), std::string::npos) << hints();
  menus::GameSettings s = menus::GameSettings::Current();
  // Slot 0 is a control's first key and slot 1 its second. Replacing jump's first key turns SPACE
  // into V, and clearing fire's second key removes the " / F" part.
  s.keys.Bind(menus::KeyAction::kJump, 0, KeyCode::kV);
  s.keys.Bind(menus::KeyAction::kFire, 1, KeyCode::kNone);
  menus::GameSettings::Store(s);
  EXPECT_NE(hints().find("V: jump, parachute\n"), std::string::npos) << hints();
  EXPECT_EQ(hints().find("SPACE"), std::string::npos) << hints();
  EXPECT_NE(hints().find("LEFT MOUSE: fire\n"), std::string::npos) << hints();
  // The checks above are EXPECTs, so this clean-up is reached even when one of them fails.
  platform::PlayerPrefs::Use(nullptr);
  menus::GameSettings::Reload();
}

TEST(WindowSizeOption, SizesLikeWidthByHeightAreReadAndEverythingElseIsRefused) {
  const struct {
    const char* text;
    bool ok;
    int width, height;
  } cases[] = {
      {"1280x720", true, 1280, 720}, {"800X600", true, 800, 600}, {"64x64", true, 64, 64},
      {"63x600", false, 0, 0},       {"1280", false, 0, 0},      {"x720", false, 0, 0},
      {"1280x", false, 0, 0},        {"-1x5", false, 0, 0},      {"1280x720x3", false, 0, 0},
      {"99999x720", false, 0, 0},    {" 1280x720", false, 0, 0}, {"", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int w = 0, h = 0;
    std::string error;
    EXPECT_EQ(desktop::ParseWindowSize(c.text, w, h, error), c.ok);
    if (c.ok) {
      EXPECT_EQ(w, c.width);
      EXPECT_EQ(h, c.height);
    } else {
      EXPECT_NE(error.find("--windowed"), std::string::npos);
    }
  }
}

}  // namespace
