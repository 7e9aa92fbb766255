// The settings page of the level scene, opened from the pause page.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "battle/uicontrol.h"
#include "menus/settings_page.h"
#include "platform/core/core.h"
#include "platform/services/kv_store.h"
#include "platform/services/screen.h"
#include "platform/ui/ui.h"
#include "support/level_scene.h"

using namespace platform;
using testing_support::LevelScene;

namespace {

// False both for a name that Find does not return and for an object switched off itself or through
// a parent, so a negative check alone does not prove that the object exists.
bool Shown(const std::string& name) {
  GameObject* go = GameObject::Find(name);
  return go && go->activeInHierarchy();
}

}  // namespace

TEST_F(LevelScene, ThePausePagesSettingsButtonOpensThePageOverItAndBackLeavesThePausePageOpen) {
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
  // Continue closes the pause page at the end of this test, so the page still showing here proves
  // the tap did not reach that button.
  EXPECT_TRUE(Shown("Pauseset"));
  Tap("Settingsinverty");
  // The fallback of -1 tells a key that was never written apart from a stored 0 or 1.
  EXPECT_EQ(PlayerPrefs::GetInt(menus::kInvertYKey, -1), 1);
  GameObject::Find("Settingssensitivity")->GetComponent<Slider>()->SetValue(9.0f);
  EXPECT_FLOAT_EQ(battle::UIcontrol::Obj->Sensitivityslider->value(), 9.0f);
  Tap("Settingsbackbutton");
  EXPECT_FALSE(Shown("Settingsmenu"));
  EXPECT_TRUE(Shown("Pauseset"));
  Tap("Continuebutton");
  EXPECT_FALSE(Shown("Pauseset"));
  menus::GameSettings::Store(menus::GameSettings{});
}

TEST_F(LevelScene, TheLeftHandedSettingMirrorsTheTouchControlsAndTurningItOffPutsThemBack) {
  menus::GameSettings::Reload();
  Load(2);
  RunFor(4.0f);
  const float width = static_cast<float>(Screen::width);
  GameObject* set = battle::UIcontrol::Obj->Flycontrolset.get();
  ASSERT_TRUE(set && set->activeInHierarchy());
  std::vector<std::pair<Ref<GameObject>, Vector3>> before;
  for (Transform* child : set->transform().children()) {
    GameObject* go = child->gameObject();
    if (go->GetComponent<RectTransform>()) before.emplace_back(go, go->transform().position());
  }
  // Without this check an empty list would let both loops below pass without comparing anything.
  ASSERT_FALSE(before.empty());
  menus::GameSettings leftHanded;
  leftHanded.leftHanded = true;
  menus::GameSettings::Store(leftHanded);
  Step();
  for (const auto& [go, at] : before) {
    SCOPED_TRACE(go->name());
    // Mirroring maps x to width - x and leaves y alone: on a screen 1000 pixels wide a control at
    // 150 moves to 850.
    EXPECT_NEAR(go->transform().position().x, width - at.x, 0.5f);
    EXPECT_NEAR(go->transform().position().y, at.y, 0.5f);
  }
  menus::GameSettings::Store(menus::GameSettings{});
  Step();
  for (const auto& [go, at] : before) {
    EXPECT_NEAR(go->transform().position().x, at.x, 0.5f) << go->name();
  }
}
