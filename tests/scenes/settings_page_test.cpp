// The settings page of the level scene, opened from the pause page.
#include <gtest/gtest.h>

#include <string>

#include "battle/uicontrol.h"
#include "menus/settings_page.h"
#include "platform/core/core.h"
#include "platform/services/kv_store.h"
#include "platform/ui/ui.h"
#include "support/level_scene.h"

using namespace platform;
using testing_support::LevelScene;

namespace {

bool Shown(const std::string& name) {
  GameObject* go = GameObject::Find(name);
  return go && go->activeInHierarchy();
}

}  // namespace

TEST_F(LevelScene, ThePausePagesSettingsButtonOpensThePageOverItAndBackLeavesThePausePageOpen) {
  // SetUp has just installed a fresh store, so the settings are reloaded before the scene that
  // uses them is loaded.
  menus::GameSettings::Reload();
  Load(2);
  RunFor(4.0f);
  Tap("Pausebutton");
  ASSERT_TRUE(Shown("Pauseset"));
  EXPECT_FALSE(Shown("Settingsmenu"));
  Tap("Pausesettingsbutton");
  ASSERT_TRUE(Shown("Settingsmenu"));
  // The page takes the tap meant for the continue button beneath it.
  Tap("Continuebutton");
  EXPECT_TRUE(Shown("Pauseset"));
  Tap("Settingsinverty");
  EXPECT_EQ(PlayerPrefs::GetInt(menus::kInvertYKey, -1), 1);
  GameObject::Find("Settingssensitivity")->GetComponent<Slider>()->SetValue(9.0f);
  // Only the settings page's slider was moved; the slider the level controller refers to has to
  // read the same 9.
  EXPECT_FLOAT_EQ(battle::UIcontrol::Obj->Sensitivityslider->value(), 9.0f);
  Tap("Settingsbackbutton");
  EXPECT_FALSE(Shown("Settingsmenu"));
  EXPECT_TRUE(Shown("Pauseset"));
  Tap("Continuebutton");
  EXPECT_FALSE(Shown("Pauseset"));
  // Default settings are stored last, after the changes made above. A failed ASSERT returns from
  // the test before reaching this line.
  menus::GameSettings::Store(menus::GameSettings{});
}
