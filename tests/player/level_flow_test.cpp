#include <cmath>

#include "battle/uicontrol.h"
#include "platform/anim/animator.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"
#include "player/playercontroller.h"
#include "player/playerflycontroller.h"
#include "scenes/ingame1.h"
#include "support/level_scene.h"

using namespace platform;
using battle::UIcontrol;

namespace {

class LevelFlow : public testing_support::LevelScene {};

}  // namespace

TEST_F(LevelFlow, AScriptedPlayerJumpsSteersLandsOnTheTerrainAndGetsTheShootingControls) {
  ASSERT_NO_FATAL_FAILURE(Load(2));  // no tutorial
  UIcontrol& ui = *UIcontrol::Obj;
  auto* sky = player::Playerflycontroller::Obj.get();
  ASSERT_TRUE(sky);
  EXPECT_FALSE(ui.Shootingcontrolset->activeSelf());

  RunFor(3.1f);  // the flying controls appear after 3 s
  ASSERT_TRUE(ui.Flycontrolset->activeInHierarchy());
  Tap("Jumpbutton");
  EXPECT_FALSE(ui.Jumpbutton->activeSelf());
  RunFor(1.6f);
  ASSERT_TRUE(sky->IsJumped);

  // Dive: the stick held fully forward.
  const int thumb = fingers.Press(CentreOf("Flyjoystick"));
  Step();
  fingers.Move(thumb, TopOf("Flyjoystick"));
  Step(2);  // the stick moves in this frame's interface pass, the diver in the next step
  EXPECT_TRUE(sky->Playeranim->GetBool("Downlean"));

  player::playercontroller* ground = player::playercontroller::Obj.get();
  ASSERT_TRUE(ground);
  for (int i = 0; i < 3000 && !ground->gameObject()->activeSelf(); ++i) Step();
  fingers.Release(thumb);
  ASSERT_TRUE(ground->gameObject()->activeSelf()) << "landed at " << ToString(sky->transform()->position());
  EXPECT_FALSE(sky->gameObject()->activeSelf());
  EXPECT_TRUE(ui.Shootingcontrolset->activeInHierarchy());
  EXPECT_FALSE(ui.Flycontrolset->activeInHierarchy());

  // The ground player settles on the terrain and walks with the move stick.
  RunFor(1.5f);
  const Vector3 feet = ground->transform()->position();
  EXPECT_NEAR(feet.y, scenes::TerrainHeight(feet.x, feet.z) + 0.9f, 0.6f);
  const int walk = fingers.Press(CentreOf("Joystick"));
  Step();
  fingers.Move(walk, TopOf("Joystick"));
  RunFor(1.0f);
  fingers.Release(walk);
  Step();
  const Vector3 moved = ground->transform()->position() - feet;
  EXPECT_GT(std::sqrt(moved.x * moved.x + moved.z * moved.z), 3.0f);
}
