// The settings page over the menu, and the settings it keeps in the store.
#include "menus/settings_page.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/finalbullet.h"
#include "battle/saved_progress.h"
#include "menu_fixture.h"
#include "platform/core/log.h"
#include "platform/services/kv_store.h"
#include "platform/services/screen.h"
#include "platform/ui/widgets.h"
#include "player/sensitivity.h"

namespace {

using namespace platform;
using menus::GameSettings;

// Gives each test an empty in-memory store. GameSettings also keeps a copy of the settings outside
// the store, so replacing the store does not by itself reset what Current returns.
class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override { PlayerPrefs::Use(std::make_shared<MemoryStore>()); }
  void TearDown() override {
    // The copy behind Current has to be reloaded while an empty store is in place, so that it goes
    // back to the defaults. Reloading from the test's own store would hand its settings on to the
    // next test.
    PlayerPrefs::Use(std::make_shared<MemoryStore>());
    GameSettings::Reload();
    PlayerPrefs::Use(nullptr);
  }
};

TEST_F(SettingsStore, StoredSettingsReadBackAsTheyWereStored) {
  GameSettings changed;
  changed.invertY = true;
  changed.masterVolume = 0.25f;
  changed.musicVolume = 0.0f;
  changed.effectsVolume = 0.75f;
  changed.vsync = false;
  changed.fullScreen = true;
  changed.frameCounter = true;
  changed.leftHanded = true;
  changed.windowSize = {1920, 1080};
  changed.finalKillSpeed = 2.0f;
  changed.keys.Bind(menus::KeyAction::kReload, 0, KeyCode::kT);
  const GameSettings cases[] = {GameSettings{}, changed};
  for (const GameSettings& s : cases) {
    GameSettings::Store(s);
    EXPECT_EQ(GameSettings::Read(), s);
    GameSettings::Reload();
    EXPECT_EQ(GameSettings::Current(), s);
  }
  // The loop ended with the changed set, so these are its raw entries. The -1 handed in as default
  // is no value the settings can hold, so a missing entry cannot pass for a stored one.
  EXPECT_EQ(PlayerPrefs::GetInt(menus::kVsyncKey, -1), 0);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(menus::kMasterVolumeKey, -1), 0.25f);
  EXPECT_EQ(PlayerPrefs::GetString(menus::kWindowSizeKey), "1920x1080");
}

TEST_F(SettingsStore, AnUnreadableStoredValueFallsBackToItsDefaultWithALogLineAndStaysStored) {
  // Rows fail in one of two ways. Some hold the wrong type, even where the value would make sense,
  // such as a float 1.0 for a switch kept as an int. Others hold the right type with a value that
  // is not accepted: a switch of 2 or -1, a volume of 1.5 or -0.1, a speed of 3, a key name that
  // does not exist, or 1281x720, one pixel off an offered size.
  const struct {
    const char* key;
    PrefValue stored;
  } cases[] = {
      {menus::kInvertYKey, {PrefType::kInt, 2, 0, ""}},
      {menus::kInvertYKey, {PrefType::kString, 0, 0, "yes"}},
      {menus::kMasterVolumeKey, {PrefType::kFloat, 0, 1.5f, ""}},
      {menus::kMusicVolumeKey, {PrefType::kFloat, 0, -0.1f, ""}},
      {menus::kEffectsVolumeKey, {PrefType::kString, 0, 0, "loud"}},
      {menus::kVsyncKey, {PrefType::kFloat, 0, 0.5f, ""}},
      {menus::kFullScreenKey, {PrefType::kInt, -1, 0, ""}},
      {menus::kFrameCounterKey, {PrefType::kString, 0, 0, "true"}},
      {menus::kLeftHandedKey, {PrefType::kFloat, 0, 1.0f, ""}},
      {menus::kWindowSizeKey, {PrefType::kString, 0, 0, "1281x720"}},
      {menus::kWindowSizeKey, {PrefType::kInt, 1280, 0, ""}},
      {menus::kFinalKillSpeedKey, {PrefType::kFloat, 0, 3.0f, ""}},
      {menus::kFinalKillSpeedKey, {PrefType::kString, 0, 0, "fast"}},
      {menus::kKeyBindingsKey, {PrefType::kInt, 5, 0, ""}},
      {menus::kKeyBindingsKey, {PrefType::kString, 0, 0, "fire=NOKEY"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Empties the store so that one bad value stands alone; those of earlier rows would otherwise
    // be read along with it.
    PlayerPrefs::DeleteAll();
    PlayerPrefs::Store().Transact([&](PrefsTransaction& t) { t.Set(c.key, c.stored); });
    log::Capture capture;
    EXPECT_EQ(GameSettings::Read(), GameSettings{});
    EXPECT_TRUE(capture.Contains(log::Level::kWarning, c.key));
    EXPECT_EQ(PlayerPrefs::Get(c.key), c.stored);
  }
}

// Runs the page inside the menu scene. The window's mode and the look step are static and outlive
// a test, so they are put back by hand. GameSettings is reloaded after the base set-up, as its
// kept copy may still hold what an earlier test stored.
class SettingsPage : public testing_support::MenuScene {
 protected:
  void SetUp() override {
    MenuScene::SetUp();
    GameSettings::Reload();
    Screen::fullScreen = false;
  }
  void TearDown() override {
    Screen::fullScreen = false;
    player::Checkslidervalue::Sensitivityvalue = 5;
    MenuScene::TearDown();
  }
  void OpenFromTheMenu() {
    LoadMenu();
    RunFor(1.0f);
    Tap("Menugamesettingsbutton");
    ASSERT_TRUE(Shown("Settingsmenu"));
  }
  // GameObject::Find passes over objects that are not active in the hierarchy, so call this only
  // while the page is open; before that there is no object to take the slider from.
  static Slider* SliderOf(const std::string& name) {
    return GameObject::Find(name)->GetComponent<Slider>();
  }
};

TEST_F(SettingsPage, TheMenusButtonOpensThePageWhichTakesEveryTapUntilBackClosesIt) {
  OpenFromTheMenu();
  EXPECT_EQ(TextOf("Settingstitle"), "SETTINGS");
  // The play button lies under the backdrop: a tap there reaches nothing of the menu.
  Tap("Menuplaybutton");
  // Gives a page change the time it needs, the same second after which the mode page is shown
  // below. Checking at once could pass even if the tap had got through.
  RunFor(1.0f);
  EXPECT_TRUE(Shown("Menupage"));
  EXPECT_FALSE(Shown("Modeselectionpage"));
  Tap("Settingsbackbutton");
  EXPECT_FALSE(Shown("Settingsmenu"));
  Tap("Menuplaybutton");
  RunFor(1.0f);
  EXPECT_TRUE(Shown("Modeselectionpage"));
}

TEST_F(SettingsPage, EachSwitchFlipsItsStoredSettingAndSaysSoOnItsLabel) {
  OpenFromTheMenu();
  const struct {
    const char* button;
    const char* key;
    const char* before;
    const char* after;
  } cases[] = {
      {"Settingsinverty", menus::kInvertYKey, "INVERT Y: OFF", "INVERT Y: ON"},
      {"Settingsvsync", menus::kVsyncKey, "VSYNC: ON", "VSYNC: OFF"},
      {"Settingsfullscreen", menus::kFullScreenKey, "FULL SCREEN: OFF", "FULL SCREEN: ON"},
      {"Settingsframecounter", menus::kFrameCounterKey, "FRAME RATE: OFF", "FRAME RATE: ON"},
      {"Settingslefthanded", menus::kLeftHandedKey, "LEFT-HANDED: OFF", "LEFT-HANDED: ON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    const std::string label = std::string(c.button) + "label";
    EXPECT_EQ(TextOf(label), c.before);
    Tap(c.button);
    EXPECT_EQ(TextOf(label), c.after);
    const int expected = std::string(c.after).ends_with("ON") ? 1 : 0;
    EXPECT_EQ(PlayerPrefs::GetInt(c.key, -1), expected);
    // The tap has to change the store and the kept copy together; if either lagged, the two would
    // differ here.
    EXPECT_EQ(GameSettings::Read(), GameSettings::Current());
  }
  EXPECT_TRUE(GameSettings::Current().invertY);
  EXPECT_FALSE(GameSettings::Current().vsync);
  EXPECT_TRUE(Screen::fullScreen);  // the window follows the screen's switch
  EXPECT_TRUE(GameSettings::Current().frameCounter);
}

TEST_F(SettingsPage, TheWindowSizeButtonStepsThroughTheOfferedSizesAndStartsOverAfterTheLast) {
  OpenFromTheMenu();
  // The sizes run 800x600, 1280x720, 1600x900, 1920x1080. Starting from the second, two taps reach
  // the last, the third wraps to the first and the fourth is back at the start.
  const char* shown[] = {"WINDOW 1600 x 900", "WINDOW 1920 x 1080", "WINDOW 800 x 600",
                         "WINDOW 1280 x 720"};
  const char* stored[] = {"1600x900", "1920x1080", "800x600", "1280x720"};
  EXPECT_EQ(TextOf("Settingswindowsizelabel"), "WINDOW 1280 x 720");
  for (int i = 0; i < 4; ++i) {
    Tap("Settingswindowsize");
    EXPECT_EQ(TextOf("Settingswindowsizelabel"), shown[i]);
    EXPECT_EQ(PlayerPrefs::GetString(menus::kWindowSizeKey), stored[i]);
  }
}

TEST_F(SettingsPage, TheSlidersStoreTheVolumesAndTheLookStepTheGameReads) {
  OpenFromTheMenu();
  SliderOf("Settingsmastervolume")->SetValue(0.5f);
  SliderOf("Settingsmusicvolume")->SetValue(0.25f);
  SliderOf("Settingseffectsvolume")->SetValue(0.0f);
  // 7.4 becomes 8, where rounding to the nearest whole number would give 7, so the value tells the
  // two apart.
  SliderOf("Settingssensitivity")->SetValue(7.4f);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(menus::kMasterVolumeKey, -1), 0.5f);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(menus::kMusicVolumeKey, -1), 0.25f);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(menus::kEffectsVolumeKey, -1), 0.0f);
  EXPECT_EQ(GameSettings::Read(), GameSettings::Current());
  // The stored look step is the one the pause page's slider keeps, rounded up as it rounds.
  EXPECT_EQ(PlayerPrefs::GetInt(battle::Upgradepage::Sensitivityvalue, -1), 8);
  EXPECT_EQ(player::Checkslidervalue::Sensitivityvalue, 8);
  // Opened again, the page shows what is stored.
  Tap("Settingsbackbutton");
  // Written straight to the store while the page is closed, so the slider can show 0.75 only if
  // opening the page reads the store again; its own last value was 0.25.
  PlayerPrefs::SetFloat(menus::kMusicVolumeKey, 0.75f);
  Tap("Menugamesettingsbutton");
  EXPECT_FLOAT_EQ(SliderOf("Settingsmusicvolume")->value(), 0.75f);
  EXPECT_FLOAT_EQ(SliderOf("Settingssensitivity")->value(), 8.0f);
}

TEST_F(SettingsPage, TheFinalKillButtonStepsSlowNormalFastAndTheCameraTakesThatPace) {
  OpenFromTheMenu();
  EXPECT_EQ(TextOf("Settingsfinalkillspeedlabel"), "FINAL KILL: NORMAL");
  EXPECT_FLOAT_EQ(battle::Finalbullet::Playbackspeed, 1.0f);
  // The page starts at NORMAL, so the first tap already gives the last of the three paces and the
  // second wraps round to SLOW.
  const struct {
    const char* shown;
    float speed;
  } steps[] = {{"FINAL KILL: FAST", 2.0f}, {"FINAL KILL: SLOW", 0.5f}, {"FINAL KILL: NORMAL", 1.0f}};
  for (const auto& step : steps) {
    Tap("Settingsfinalkillspeed");
    EXPECT_EQ(TextOf("Settingsfinalkillspeedlabel"), step.shown);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(menus::kFinalKillSpeedKey, -1), step.speed);
    EXPECT_FLOAT_EQ(battle::Finalbullet::Playbackspeed, step.speed);
  }
}

// Walks a key's place through its states. Tapping a place starts the wait, and Keypressed then
// offers it a key; the result says whether the page took the key, not whether the key was bound.
// Escape and a reserved key are both taken, but Escape ends the wait while the reserved key leaves
// it running. Binding a key that another action holds gives that action the old key in exchange.
TEST_F(SettingsPage, AKeysPlaceWaitsForAKeyEscapeCancelsAReservedKeyIsRefusedAndATakenOneSwaps) {
  OpenFromTheMenu();
  Tap("Settingstabbutton");
  ASSERT_TRUE(Shown("Settingskeys"));
  EXPECT_FALSE(Shown("Settingsgeneral"));
  EXPECT_EQ(TextOf("Settingstablabel"), "GENERAL");
  EXPECT_EQ(TextOf("Settingskeyreloadmainlabel"), "R");
  EXPECT_FALSE(menus::Settingsmenu::Keypressed(KeyCode::kG)) << "not waiting: not taken";

  Tap("Settingskeyreloadmain");
  EXPECT_EQ(TextOf("Settingskeyreloadmainlabel"), "PRESS A KEY");
  EXPECT_TRUE(menus::Settingsmenu::Capturing());
  EXPECT_TRUE(menus::Settingsmenu::Keypressed(KeyCode::kEscape));
  EXPECT_FALSE(menus::Settingsmenu::Capturing());
  EXPECT_TRUE(Shown("Settingsmenu")) << "Escape cancels the wait, not the page";
  EXPECT_EQ(TextOf("Settingskeyreloadmainlabel"), "R");

  Tap("Settingskeyreloadmain");
  EXPECT_TRUE(menus::Settingsmenu::Keypressed(KeyCode::kW));
  EXPECT_TRUE(menus::Settingsmenu::Capturing()) << "W moves: the page waits for another key";
  EXPECT_NE(TextOf("Settingskeystatus").find("W MOVES"), std::string::npos);
  // G belonged to grenade, so the two swap: reload gets G and grenade gets R, and neither is left
  // without a main key.
  EXPECT_TRUE(menus::Settingsmenu::Keypressed(KeyCode::kG));
  EXPECT_FALSE(menus::Settingsmenu::Capturing());
  EXPECT_EQ(TextOf("Settingskeyreloadmainlabel"), "G");
  EXPECT_EQ(TextOf("Settingskeygrenademainlabel"), "R") << "grenade took reload's old key";
  EXPECT_EQ(TextOf("Settingskeystatus"), "G: RELOAD, GRENADE: R");
  EXPECT_EQ(GameSettings::Read().keys.ActionOf(KeyCode::kG), menus::KeyAction::kReload);

  // A mouse button is a key like any other.
  Tap("Settingskeyfirespare");
  EXPECT_TRUE(menus::Settingsmenu::Keypressed(KeyCode::kMouse2));
  EXPECT_EQ(TextOf("Settingskeyfirespare" "label"), "MIDDLE MOUSE");
  EXPECT_EQ(GameSettings::Read().keys.Of(menus::KeyAction::kFire)[1], KeyCode::kMouse2);

  // Waiting ends with the page.
  Tap("Settingskeyjumpmain");
  Tap("Settingsbackbutton");
  EXPECT_FALSE(menus::Settingsmenu::Capturing());
  // K is refused because closing the page ended the wait; had it gone on, K would have been bound
  // to jump with the page out of sight.
  EXPECT_FALSE(menus::Settingsmenu::Keypressed(KeyCode::kK));
  Tap("Menugamesettingsbutton");
  EXPECT_TRUE(Shown("Settingsgeneral")) << "the page opens on its first tab";
  Tap("Settingstabbutton");
  EXPECT_EQ(TextOf("Settingskeyjumpmainlabel"), "SPACE");
  Tap("Settingsresetkeys");
  EXPECT_EQ(GameSettings::Read().keys, menus::KeyBindings::Defaults());
  EXPECT_EQ(TextOf("Settingskeyreloadmainlabel"), "R");
  EXPECT_EQ(TextOf("Settingskeyfirespare" "label"), "F");
}

TEST_F(SettingsPage, TheFullScreenSwitchShowsTheWindowsModeAlsoWhenItChangesWhileThePageIsOpen) {
  OpenFromTheMenu();
  EXPECT_EQ(TextOf("Settingsfullscreenlabel"), "FULL SCREEN: OFF");
  // The window changed mode under the open page (F11, or the start-up's switch).
  Screen::fullScreen = true;
  // The page notices the window's mode when a frame runs, as no call tells it of the change.
  Step();
  EXPECT_EQ(TextOf("Settingsfullscreenlabel"), "FULL SCREEN: ON");
  EXPECT_TRUE(GameSettings::Read().fullScreen) << "kept for the next start";
  // The switch turns the window's real mode over.
  Tap("Settingsfullscreen");
  EXPECT_FALSE(Screen::fullScreen);
  EXPECT_EQ(TextOf("Settingsfullscreenlabel"), "FULL SCREEN: OFF");
}

}  // namespace
