#include <memory>

#include <cmath>

#include "battle/uicontrol.h"
#include "platform/anim/animator.h"
#include "battle/upgradepage.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/services/kv_store.h"
#include "platform/ui/ui.h"
#include "player/playercontroller.h"
#include "player/playerflycontroller.h"
#include "scenes/build_list.h"
#include "scenes/ingame1.h"
#include "support/test_world.h"

using namespace platform;
using battle::UIcontrol;

namespace {

class LevelFlow : public testing_support::TestWorld {
 protected:
  ScriptedInput* fingers = nullptr;

  void SetUp() override {
    PlayerPrefs::Use(std::make_shared<MemoryStore>());
    battle::Upgradepage::Initializedata();
    scenes::RegisterScenes();
    fingers = new ScriptedInput();
  }
  void TearDown() override {
    delete fingers;
    PlayerPrefs::Use(nullptr);
  }

  // The centre of an on-screen element, in pixels.
  static Vector2 CentreOf(const char* name) {
    GameObject* go = GameObject::Find(name);
    EXPECT_TRUE(go) << name;
    if (!go) return {0, 0};
    auto corners = RectTransform::Of(go)->GetWorldCorners();
    return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
  }
  static Vector2 TopOf(const char* name) {
    auto corners = RectTransform::Of(GameObject::Find(name))->GetWorldCorners();
    return {(corners[0].x + corners[2].x) / 2, corners[1].y};
  }
};

}  // namespace

TEST_F(LevelFlow, AScriptedPlayerJumpsSteersLandsOnTheTerrainAndGetsTheShootingControls) {
  UIcontrol::Levelselected = 2;  // no tutorial
  SceneManager::LoadScene(scenes::kIngame1);
  Step();
  ASSERT_TRUE(UIcontrol::Obj);
  UIcontrol& ui = *UIcontrol::Obj;
  auto* sky = player::Playerflycontroller::Obj.get();
  ASSERT_TRUE(sky);
  EXPECT_FALSE(ui.Shootingcontrolset->activeSelf());

  RunFor(3.1f);  // the flying controls appear after 3 s
  ASSERT_TRUE(ui.Flycontrolset->activeInHierarchy());
  const int tap = fingers->Press(CentreOf("Jumpbutton"));
  Step();
  fingers->Release(tap);
  Step();
  EXPECT_FALSE(ui.Jumpbutton->activeSelf());
  RunFor(1.6f);
  ASSERT_TRUE(sky->IsJumped);

  // Dive: the stick held fully forward.
  const int thumb = fingers->Press(CentreOf("Flyjoystick"));
  Step();
  fingers->Move(thumb, TopOf("Flyjoystick"));
  Step(2);  // the stick moves in this frame's interface pass, the diver in the next step
  EXPECT_TRUE(sky->Playeranim->GetBool("Downlean"));

  player::playercontroller* ground = player::playercontroller::Obj.get();
  ASSERT_TRUE(ground);
  for (int i = 0; i < 3000 && !ground->gameObject()->activeSelf(); ++i) Step();
  fingers->Release(thumb);
  ASSERT_TRUE(ground->gameObject()->activeSelf()) << "landed at " << ToString(sky->transform()->position());
  EXPECT_FALSE(sky->gameObject()->activeSelf());
  EXPECT_TRUE(ui.Shootingcontrolset->activeInHierarchy());
  EXPECT_FALSE(ui.Flycontrolset->activeInHierarchy());

  // The ground player settles on the terrain and walks with the move stick.
  RunFor(1.5f);
  const Vector3 feet = ground->transform()->position();
  EXPECT_NEAR(feet.y, scenes::TerrainHeight(feet.x, feet.z) + 0.9f, 0.6f);
  const int walk = fingers->Press(CentreOf("Joystick"));
  Step();
  fingers->Move(walk, TopOf("Joystick"));
  RunFor(1.0f);
  fingers->Release(walk);
  Step();
  const Vector3 moved = ground->transform()->position() - feet;
  EXPECT_GT(std::sqrt(moved.x * moved.x + moved.z * moved.z), 3.0f);
}
