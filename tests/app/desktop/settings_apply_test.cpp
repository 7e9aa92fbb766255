// The settings as the window's parts apply them.
#include "desktop/settings_apply.h"

#include <gtest/gtest.h>

#include <memory>

#include "menus/settings_page.h"
#include "platform/services/kv_store.h"

namespace {

using namespace platform;
using desktop::FrameCounter;

class SettingsApply : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerPrefs::Use(std::make_shared<MemoryStore>());
    menus::GameSettings::Reload();
  }
  void TearDown() override {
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
  EXPECT_EQ(PlayerPrefs::GetInt(menus::kInvertYKey, 0), 1);
}

TEST_F(SettingsApply, TheFrameCounterShowsTheFramesOfTheLastWholeSecond) {
  FrameCounter counter;
  const FrameCounter::Clock::time_point t0{};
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

}  // namespace
