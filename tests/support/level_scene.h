// The level scene as the game loads it: the shipped scene for a chosen level on a fresh store in
// memory, with helpers that find its objects and put a player's fingers on its controls.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "battle/uicontrol.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "player/playercontroller.h"
#include "scenes/build_list.h"
#include "scenes/ingame1.h"
#include "support/stored_world.h"

namespace testing_support {

class LevelScene : public StoredWorld {
 protected:
  // The player's fingers; every touch a test makes goes through them.
  platform::ScriptedInput fingers;

  void SetUp() override {
    StoredWorld::SetUp();
    scenes::RegisterScenes();
  }

  // Loads the level scene for `level` (1 to the level count) and runs its first frame.
  void Load(int level) {
    battle::UIcontrol::Levelselected = level;
    platform::SceneManager::LoadScene(scenes::kIngame1);
    Step();
    ASSERT_TRUE(battle::UIcontrol::Obj);
  }

  // Puts the ground player on the terrain with the shooting controls showing and lets it
  // settle for half a second (the skydive's hand-over is its own flow). Null when the scene
  // has no ground player.
  player::playercontroller* Land() {
    auto* ground = player::playercontroller::Obj.get();
    if (!ground) return nullptr;
    const platform::Vector3 spot{30, scenes::TerrainHeight(30, 30) + 1.2f, 30};
    ground->transform()->SetPosition(spot);
    ground->gameObject()->SetActive(true);
    battle::UIcontrol::Obj->Flycontrolset->SetActive(false);
    battle::UIcontrol::Obj->Shootingcontrolset->SetActive(true);
    RunFor(0.5f);
    return ground;
  }

  // A finger taps the named on-screen control: down for one frame, lifted in the next.
  void Tap(const std::string& name) {
    ASSERT_NE(platform::GameObject::Find(name), nullptr) << name;
    const int finger = fingers.Press(CentreOf(name));
    Step();
    fingers.Release(finger);
    Step();
  }

  // A finger holds the named on-screen control for `seconds`, then lets go.
  void Hold(const std::string& name, float seconds) {
    ASSERT_NE(platform::GameObject::Find(name), nullptr) << name;
    const int finger = fingers.Press(CentreOf(name));
    RunFor(seconds);
    fingers.Release(finger);
    Step();
  }

  // Where an on-screen element lies, in pixels from the bottom-left corner of the screen.
  static platform::Rect ScreenRect(platform::GameObject* go) {
    auto corners = platform::RectTransform::Of(go)->GetWorldCorners();
    return {corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y};
  }
  // The centre of the active on-screen element called `name`, pixels.
  static platform::Vector2 CentreOf(const std::string& name) {
    const auto corners = CornersOf(name);
    return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
  }
  // The middle of that element's top edge, pixels.
  static platform::Vector2 TopOf(const std::string& name) {
    const auto corners = CornersOf(name);
    return {(corners[0].x + corners[2].x) / 2, corners[1].y};
  }
  // Its corners on the screen: bottom-left, top-left, top-right, bottom-right; all at the
  // origin (and a failure) when there is no such element.
  static std::array<platform::Vector3, 4> CornersOf(const std::string& name) {
    platform::GameObject* go = platform::GameObject::Find(name);
    EXPECT_TRUE(go) << name;
    if (go) return platform::RectTransform::Of(go)->GetWorldCorners();
    std::array<platform::Vector3, 4> none;
    none.fill(platform::vec3::kZero);
    return none;
  }

  // The object called `name` below `root`, active or not; null when there is none.
  static platform::GameObject* FindBelow(platform::Transform& root, const std::string& name) {
    for (platform::Transform* child : root.children()) {
      if (child->gameObject()->name() == name) return child->gameObject();
      if (platform::GameObject* found = FindBelow(*child, name)) return found;
    }
    return nullptr;
  }

  // How many active objects are called `name`.
  int CountActive(const std::string& name) const {
    int n = 0;
    for (platform::GameObject* go : engine.AllObjects()) {
      n += go->name() == name && go->activeInHierarchy();
    }
    return n;
  }
};

}  // namespace testing_support
