// The shipped menu scene on a fresh store in memory, entered as at the first start of the
// program, with helpers that find its pages and tap its buttons.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "battle/loadinganim.h"
#include "battle/uicontrol.h"
#include "battle/saved_progress.h"
#include "menus/pages.h"
#include "menus/gun_showroom.h"
#include "platform/audio/audio.h"
#include "platform/ui/ui.h"
#include "support/level_scene.h"

namespace testing_support {

class MenuScene : public LevelScene {
 protected:
  void SetUp() override {
    LevelScene::SetUp();
    // What a new process starts from.
    menus::Menupage::Isstarted = false;
    menus::Settingspage::IsMute = false;
    platform::AudioListener::SetVolume(1.0f);
    battle::Upgradepage::Gunindexvalue = 0;
    battle::Loadinganim::Levelname.clear();
    battle::UIcontrol::Levelselected = 1;
  }
  void TearDown() override {
    platform::AudioListener::SetVolume(1.0f);
    menus::Settingspage::IsMute = false;
    menus::Menupage::Isstarted = false;
    battle::Upgradepage::Gunindexvalue = 0;
    LevelScene::TearDown();
  }

  // Loads the menu scene and runs its first frame.
  void LoadMenu() {
    platform::SceneManager::LoadScene("Menu");
    Step();
    ASSERT_TRUE(menus::Menupage::Obj);
  }

  static bool Shown(const std::string& name) {
    platform::GameObject* go = platform::GameObject::Find(name);
    return go && go->activeInHierarchy();
  }
  static std::string TextOf(const std::string& name) {
    platform::GameObject* go = platform::GameObject::Find(name);
    auto* text = go ? go->GetComponent<platform::Text>() : nullptr;
    return text ? text->text() : "<no text " + name + ">";
  }
  // Plays of the menu's click so far.
  static int Clicks() { return menus::Menupage::Obj->Butttonsound->playCount(); }

  // From the main menu through the mode selection page to the upgrade page, settled. A player
  // taps a page once it has slid in.
  void OpenUpgradePage() {
    Tap("Menuplaybutton");
    RunFor(0.5f);
    Tap("Singlemodebutton");
    RunFor(1.0f);
    ASSERT_TRUE(Shown("Upgradepage"));
  }
};

}  // namespace testing_support
