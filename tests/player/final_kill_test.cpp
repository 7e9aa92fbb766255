/*
 * Checks two things a touch can set off: the final-kill camera, which must start once and then
 * shut out both damage and looking, and the tutorial, which a long enough drag moves on. Both
 * tests build their camera by hand and drive it with scripted fingers, stepping the engine between
 * moves.
 */
#include "battle/finalbullet.h"
#include "battle/tutorial.h"
#include "player/cameras.h"
#include "player_fixture.h"
#include "support/fakes.h"

using namespace player_test;
using player::CameraControllesAssaults;

namespace {

// Counts how often the final-kill rig is switched on.
class RigCounter : public Component {
 public:
  int enabled = 0;

 protected:
  void OnEnable() override { ++enabled; }
};

class FinalKillStart : public PlayerWorld {};

}  // namespace

TEST_F(FinalKillStart, ASecondCallDoesNothingAndThePlayerNeitherTakesDamageNorTurns) {
  playercontroller* ground = GroundPlayer({0, 0, 0});
  GameObject* look = ground->mycamera.get();
  look->AddComponent<Camera>();
  auto* aim = look->AddComponent<CameraControllesAssaults>();
  GameObject* set = Make("Finalset", &look->transform());
  // Switched off before the counter is added, so building the rig is not counted and the 1
  // expected below comes from the final kill alone.
  set->SetActive(false);
  set->AddComponent<battle::Finalbullet>();
  auto* counter = set->AddComponent<RigCounter>();
  ground->Finalset = set;
  auto* victim = Make("Bot")->AddComponent<testing_support::FakeBot>();
  Step();

  ground->Enablefinalbulletnow(*victim);
  ground->Enablefinalbulletnow(*victim);
  EXPECT_EQ(counter->enabled, 1);
  EXPECT_TRUE(ground->Finalbulletnow);
  EXPECT_TRUE(aim->Ignorenow);

  const float health = ground->hitpoints;
  ground->DamagePlayer(40.0f);
  EXPECT_FLOAT_EQ(ground->hitpoints, health);

  const float yaw = aim->rotationX;
  ScriptedInput input;
  int finger = input.Press({600, 400});
  for (int i = 1; i <= 10; ++i) {
    // Stepping comes before moving, so the first step sees the finger at rest and each later one
    // sees it 30 px further right.
    Step();
    input.Move(finger, {600.0f + 30.0f * static_cast<float>(i), 400});
  }
  EXPECT_FLOAT_EQ(aim->rotationX, yaw) << "the look is frozen while the bullet flies";
}

TEST_F(FinalKillStart, ADragOfTwelvePixelsStartsTheTutorialAndOneOfEightDoesNot) {
  for (float drag : {8.0f, 12.0f}) {
    GameObject* go = Make("Aimcamera");
    go->AddComponent<Camera>();
    auto* tutorialObject = Make("Tutorial");
    auto* tutorial = tutorialObject->AddComponent<battle::Tutorial>();
    for (int i = 0; i < 9; ++i) tutorial->Alltutorialtexts.emplace_back(Make("Text"));
    tutorialObject->SetActive(true);
    auto* aim = go->AddComponent<CameraControllesAssaults>();
    aim->_Tutorialref = tutorial;
    Step();
    ScriptedInput input;
    int finger = input.Press({600, 400});
    Step();
    input.Move(finger, {600.0f + drag, 400});
    Step(2);
    input.Release(finger);
    Step();
    EXPECT_EQ(tutorial->count, drag > 10.0f ? 1 : 0) << drag << " pixels";
    // Camera and tutorial go after each drag, so the 12 px run starts from a fresh count instead
    // of the 8 px run's.
    Destroy(go);
    Destroy(tutorialObject);
    Step();
  }
}
