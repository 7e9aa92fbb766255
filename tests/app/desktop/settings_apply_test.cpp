// The settings as the window's parts apply them.
#include "desktop/settings_apply.h"

#include <gtest/gtest.h>

#include <memory>

#include "menus/settings_page.h"
#include "platform/services/kv_store.h"
#include "platform/services/screen.h"

namespace {

using namespace platform;
using desktop::FrameCounter;

// Gives each test an empty in-memory store. The preferences and the current settings are shared by
// the whole process, so the store is swapped first and Reload comes second: the other way round,
// the settings would still be read from the store before it.
class SettingsApply : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerPrefs::Use(std::make_shared<MemoryStore>());
    menus::GameSettings::Reload();
  }
  void TearDown() override {
    // A test's values must not outlive it. The settings are reloaded from an empty store while one
    // is still in use, and only then is the store taken away.
    PlayerPrefs::Use(std::make_shared<MemoryStore>());
    menus::GameSettings::Reload();
    PlayerPrefs::Use(nullptr);
  }
};

TEST_F(SettingsApply, MusicFollowsTheMusicVolumeAndEverythingElseTheEffectsVolumeBothUnderTheMaster) {
  menus::GameSettings s;
  s.masterVolume = 0.5f;
  s.musicVolume = 0.2f;
  s.effectsVolume = 0.8f;
  menus::GameSettings::Store(s);
  // The gain is the master volume times the clip's group volume: 0.5 * 0.2 = 0.1 for the two music
  // clips, 0.5 * 0.8 = 0.4 for the rest, ambience included.
  const struct {
    const char* clip;
    float gain;
  } cases[] = {{"menu_music", 0.1f}, {"selection_music", 0.1f}, {"AK fire", 0.4f},
               {"button_click", 0.4f}, {"ambience_wind", 0.4f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(desktop::SettingsGain(c.clip), c.gain) << c.clip;
}

TEST_F(SettingsApply, InvertYTurnsTheMouseLooksVerticalMotionOverAndLeavesTheSidewaysMotion) {
  EXPECT_EQ(desktop::LookMotion({3, 4}), Vector2(3, 4));
  menus::GameSettings s;
  s.invertY = true;
  menus::GameSettings::Store(s);
  EXPECT_EQ(desktop::LookMotion({3, 4}), Vector2(3, -4));
  // The fallback is 0, so a 1 proves that Store wrote the key and did not just change the settings
  // in memory.
  EXPECT_EQ(PlayerPrefs::GetInt(menus::kInvertYKey, 0), 1);
}

TEST_F(SettingsApply, TheFrameCounterShowsTheFramesOfTheLastWholeSecond) {
  FrameCounter counter;
  const FrameCounter::Clock::time_point t0{};
  // These are 31 frames, at 0, 33, 66 and so on up to exactly 1000 ms. The last one completes the
  // second, which gives 30 frames and not 31.
  for (int i = 0; i <= 30; ++i) counter.Frame(t0 + std::chrono::milliseconds(1000 * i / 30));
  EXPECT_EQ(counter.rate(), 30);
  std::vector<desktop::UiItem> items;
  counter.Append(items, 800, 600);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, "30 FPS");
  EXPECT_GE(items[0].pixelSize, desktop::kMinimumTextPixels);
  for (const Vector2& c : items[0].corners) {
    EXPECT_TRUE(c.x >= 0 && c.x <= 800 && c.y >= 0 && c.y <= 600);
  }
}

// One frame of the front end: the window takes the mode asked for unless it refuses.
bool FollowFrame(desktop::FullScreenFollower& follower, bool& window, bool refuses = false) {
  // The order matters: Wanted sees the mode before the change, Settle the mode the window really
  // ended up in, which after a refusal is the old one.
  const bool wanted = follower.Wanted(window);
  if (!refuses) window = wanted;
  follower.Settle(window);
  return window;
}

TEST_F(SettingsApply, TheFullScreenFlagAlwaysSaysWhatTheWindowIsAndThePlayersSwitchAlwaysWorks) {
  const struct {
    const char* what;
    bool windowedAsked;
    bool startUpSwitch;  // the start-up's switch turns the flag on, as on a first launch
    bool playerSwitch;   // the player turns full screen on on the settings page
    bool refuses;        // the system refuses full screen
    bool full;           // the window's mode and the flag after it
  } cases[] = {
      {"--windowed keeps the window at the start-up's switch", true, true, false, false, false},
      {"--windowed still lets the player switch", true, false, true, false, true},
      {"without --windowed the start-up's switch is followed", false, true, false, false, true},
      {"without --windowed the player's switch is followed", false, false, true, false, true},
      {"a refused switch leaves the flag off", true, false, true, true, false},
      {"a refused start-up switch too", false, true, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerPrefs::Use(std::make_shared<MemoryStore>());
    menus::GameSettings::Reload();
    // The flag is static, so the case before may have left it on; it goes off before the follower
    // is made.
    Screen::fullScreen = false;
    desktop::FullScreenFollower follower(c.windowedAsked);
    bool window = false;
    FollowFrame(follower, window);
    EXPECT_FALSE(window);
    // The two switches take different routes: the start-up's sets only the flag, the player's goes
    // through the stored settings. With --windowed the first leaves the window as it is and the
    // second turns it full screen.
    if (c.startUpSwitch) Screen::fullScreen = true;
    if (c.playerSwitch) {
      menus::GameSettings next = menus::GameSettings::Current();
      next.fullScreen = true;
      menus::GameSettings::Store(next);
    }
    EXPECT_EQ(FollowFrame(follower, window, c.refuses), c.full);
    EXPECT_EQ(Screen::fullScreen, window);
    // A second frame without a new request shows that the result is stable, with neither a flip
    // back nor a flag that returns after a refusal.
    EXPECT_EQ(FollowFrame(follower, window, c.refuses), c.full) << "and it stays so";
    EXPECT_EQ(Screen::fullScreen, window);
  }
  // The fixture does not reset this flag, so the test does.
  Screen::fullScreen = false;
}

}  // namespace
