/*
 * Runs the ground player on flat slabs and checks its walking speed, jump rhythm, damage, grenade
 * throw and footsteps. The helpers supply a floor with a move stick and, where health or the scope
 * matters, a level controller. Tests then set the stick vector or the controller's static flags
 * directly and let simulated time pass. Those flags are shared by the whole process, and the
 * fixture's set-up puts them back before each test.
 */
#include <string>
#include <vector>

#include "player_fixture.h"

using namespace player_test;

namespace {

class Ground : public PlayerWorld {
 protected:
  // Null until a test makes the stick, either through OnFlatGround or by itself.
  player::Virtualjoystick* stick = nullptr;

  playercontroller* OnFlatGround() {
    // The slab's centre is at -1 and it is 2 high, so its top is at -1 + 2 / 2 = 0, the height
    // passed for the player's feet.
    Slab("Ground", {0, -1, 0}, {400, 2, 400});
    Step();
    playercontroller* ground = GroundPlayer({0, 0, 0});
    stick = Make("Movejoystick")->AddComponent<player::Virtualjoystick>();
    ground->_Joystickinput = stick;
    return ground;
  }

  // A level controller with the health bar, the blood overlay and the revive page.
  UIcontrol* LevelController() {
    GameObject* host = Make("UIcontrol");
    // The host stays off while its fields are filled, so the controller first wakes with the
    // images, sprites and level tables in place.
    host->SetActive(false);
    auto* ui = host->AddComponent<UIcontrol>();
    ui->Healthvalue = Make("Healthvalue")->AddComponent<Image>();
    ui->Hiteffect = Make("Hiteffect")->AddComponent<Image>();
    // Hidden at first, so that finding it active later shows a blow switched it on.
    ui->Hiteffect->gameObject()->SetActive(false);
    ui->Bloodlevel1 = std::make_shared<Sprite>(Sprite{"Bloodlevel1", {1, 1}, {}});
    ui->Bloodlevel2 = std::make_shared<Sprite>(Sprite{"Bloodlevel2", {1, 1}, {}});
    ui->Bloodlevel3 = std::make_shared<Sprite>(Sprite{"Bloodlevel3", {1, 1}, {}});
    ui->Resumepageset = Make("Resumepageset");
    ui->Resumepageset->SetActive(false);
    ui->Sniperscope = Make("Sniperscope")->AddComponent<Image>();
    ui->Allsniperscopes = {std::make_shared<Sprite>(Sprite{"Scope0", {720, 720}, {}})};
    ui->LevelTargetValues = ui->LevelEnemycountvalues = ui->LevelHealthvalues = {5};
    ui->LevelRewardvalues = {0, 100};
    UIcontrol::Levelselected = 1;
    host->SetActive(true);
    Step();
    return ui;
  }
};

}  // namespace

TEST_F(Ground, FullStickWithTheCameraHeadedNinetyWalksAlongXAtEightOrAtFourWhileZoomedOrCrouched) {
  struct Case {
    const char* what;
    bool zoom, crouch;
    float speed;
  };
  for (const Case& c : {Case{"running", false, false, 8.0f}, Case{"zoomed", true, false, 4.0f},
                        Case{"crouched", false, true, 4.0f}}) {
    SCOPED_TRACE(c.what);
    playercontroller* ground = OnFlatGround();
    // With the camera turned 90 degrees, its forward is the world's +X. A stick pushed forward
    // must therefore move the player in x and leave z alone, which shows that the walk follows the
    // camera's heading.
    ground->mycamera->transform().SetLocalEulerAngles({0, 90, 0});
    UIcontrol::Enablezoom = c.zoom;
    UIcontrol::CheckCrouch = c.crouch;
    stick->inputvector = {0, 0, 1};
    // The first half second lets the player settle and reach its pace. The distance covered in the
    // following full second then equals the speed in units per second.
    RunFor(0.5f);
    const Vector3 from = ground->transform()->position();
    RunFor(1.0f);
    const Vector3 moved = ground->transform()->position() - from;
    EXPECT_NEAR(moved.x, c.speed, 0.2f);
    EXPECT_NEAR(moved.z, 0.0f, 0.05f);
    EXPECT_TRUE(ground->controller->isGrounded() || ground->animator->GetBool("grounded"));
    for (GameObject* go : engine.AllObjects()) {
      // Only roots are destroyed, since children go with their parents. Every case thus begins in
      // an empty world, without the previous floor or player.
      if (!go->transform().parent()) Destroy(go);
    }
    Step();
  }
}

TEST_F(Ground, HoldingJumpOnFlatGroundJumpsAtMostEveryOneAndAHalfSeconds) {
  playercontroller* ground = OnFlatGround();
  RunFor(1.5f);  // the first jump waits for nextjump and for the landing
  UIcontrol::CheckJump = true;
  std::vector<float> jumps;
  bool wasUp = false;
  // At 0.02 s a step this watches 8 s, enough for four jumps even at the longest permitted gap of
  // 1.9 s.
  for (int i = 0; i < 400; ++i) {
    Step();
    const bool up = ground->animator->GetBool("jump");
    // Only the change from off to on counts, so a flag that stays set over several steps gives one
    // jump time.
    if (up && !wasUp) jumps.push_back(Time::time());
    wasUp = up;
  }
  ASSERT_GE(jumps.size(), 3u);
  for (size_t i = 1; i < jumps.size(); ++i) {
    EXPECT_GE(jumps[i] - jumps[i - 1], 1.5f);
    EXPECT_LT(jumps[i] - jumps[i - 1], 1.9f) << "the wait counts from the last airborne step";
  }
}

TEST_F(Ground, DamageShowsTheBloodLevelsAndTheThirdBlowKillsIntoTheReviveOffer) {
  UIcontrol* ui = LevelController();
  playercontroller* ground = OnFlatGround();
  struct Blow {
    float damage, health;
    const char* blood;
  };
  // From 100 the blows leave 55, 25 and -5. Health may go below zero but the bar may not: -5 / 100
  // would be -0.05, so the expected fill is held at 0.
  for (const Blow& b : {Blow{45, 55, "Bloodlevel2"}, Blow{30, 25, "Bloodlevel3"},
                        Blow{30, -5, "Bloodlevel3"}}) {
    ground->DamagePlayer(b.damage);
    EXPECT_FLOAT_EQ(ground->hitpoints, b.health);
    EXPECT_FLOAT_EQ(ui->Healthvalue->fillAmount(), std::max(0.0f, b.health / 100.0f));
    EXPECT_EQ(ui->Hiteffect->spriteName(), b.blood);
    EXPECT_TRUE(ui->Hiteffect->gameObject()->activeSelf());
  }
  EXPECT_TRUE(ground->IsDead);
  EXPECT_EQ(ui->Resumecount, 1);
  EXPECT_TRUE(ui->Resumepageset->activeSelf());
  ground->DamagePlayer(30);
  EXPECT_FLOAT_EQ(ground->hitpoints, -5.0f) << "no damage while dead";
  // Death is undone first, so that the final-kill flag alone must stop the next blow.
  ground->IsDead = false;
  ground->Finalbulletnow = true;
  ground->DamagePlayer(30);
  EXPECT_FLOAT_EQ(ground->hitpoints, -5.0f) << "no damage once the final-kill camera runs";
}

TEST_F(Ground, AThrowWhileZoomedHoldsTheViewAtSixtyForOneAndAHalfSecondsThenRestoresIt) {
  UIcontrol* ui = LevelController();
  playercontroller* ground = OnFlatGround();
  auto* aim = ground->mycamera->AddComponent<player::CameraControllesAssaults>();
  aim->_Camera = Make("Farcamera", &ground->mycamera->transform())->AddComponent<Camera>();
  // An angle other than 60 lets the test tell the view held during the throw from the one restored
  // afterwards.
  aim->_Camera->SetFieldOfView(45.0f);
  ground->Grenadeclips = {MakeAudioClip("pin", 0.2f), MakeAudioClip("throw", 0.2f)};
  ground->Grenadeset = Make("Grenadeset", ground->transform());
  ground->Grenadeset->SetActive(false);
  ground->Grenadescriptref = Make("Thrower");
  ground->Grenadescriptref->SetActive(false);
  Step();
  UIcontrol::Enablezoom = true;

  EXPECT_TRUE(ground->EnableGrenadeset());
  EXPECT_FALSE(ground->EnableGrenadeset()) << "a second press during the throw is ignored";
  EXPECT_TRUE(ground->Grenadeset->activeSelf());
  EXPECT_FLOAT_EQ(aim->_Camera->fieldOfView(), 60.0f);
  EXPECT_FALSE(ui->Sniperscope->gameObject()->activeSelf());
  // The waits add up to 0.48, 0.52, 1.02, 1.46 and 1.52 s, placing checks close to the events at
  // 0.5, 1 and 1.5 s. A change in any of those delays calls for new waits here.
  RunFor(0.48f);
  EXPECT_EQ(ground->Grenadesource->playCount(), 1);
  RunFor(0.04f);
  EXPECT_EQ(ground->Grenadesource->playCount(), 2) << "throw sound at 0.5 s";
  EXPECT_FALSE(ground->Grenadescriptref->activeSelf());
  RunFor(0.5f);
  EXPECT_TRUE(ground->Grenadescriptref->activeSelf()) << "released at 1 s";
  RunFor(0.44f);
  EXPECT_FLOAT_EQ(aim->_Camera->fieldOfView(), 60.0f);
  EXPECT_TRUE(ground->IsThrowingGrenade);
  RunFor(0.06f);
  EXPECT_FLOAT_EQ(aim->_Camera->fieldOfView(), 45.0f);
  EXPECT_TRUE(ui->Sniperscope->gameObject()->activeSelf());
  EXPECT_FALSE(ground->Grenadeset->activeSelf());
  EXPECT_FALSE(ground->IsThrowingGrenade);
  EXPECT_EQ(ground->Grenadesource->playCount(), 2) << "only one throw happened";
}

TEST_F(Ground, WalkingOntoWaterSwitchesToTheWaterFootstepsAndBackOnLeavingIt) {
  // The slabs meet at x = 0: ground covers -20 to 0 and water 0 to 20. Both tops lie at height 0,
  // so the tag under the feet changes without a step up or down.
  Slab("Ground", {-10, -1, 0}, {20, 2, 20});
  Slab("Water", {10, -1, 0}, {20, 2, 20});
  Step();
  playercontroller* ground = GroundPlayer({-5, 0, 0});
  stick = Make("Movejoystick")->AddComponent<player::Virtualjoystick>();
  ground->_Joystickinput = stick;
  ground->Normalfootsounds = {MakeAudioClip("step_ground", 0.2f)};
  ground->Waterfootsounds = {MakeAudioClip("step_water", 0.2f)};
  ground->footSounds = ground->Normalfootsounds;
  ground->mycamera->transform().SetLocalEulerAngles({0, 90, 0});
  stick->inputvector = {0, 0, 1};
  // At 8 units a second the player covers at most 2.4 from x = -5, so it is still on the ground
  // slab.
  RunFor(0.3f);
  EXPECT_TRUE(ground->OnGround);
  RunFor(1.5f);  // now at x ~ 7, on the water
  EXPECT_FALSE(ground->OnGround);
  EXPECT_EQ(ground->footSounds, ground->Waterfootsounds);
  EXPECT_EQ(ground->myAudioSource->lastPlayedClip(), "step_water");
  stick->inputvector = {0, 0, -1};
  // Two seconds back cover about 16 units, from x near 7 to about -9, well past the seam but short
  // of the slab's far edge at -20.
  RunFor(2.0f);
  EXPECT_TRUE(ground->OnGround);
  EXPECT_EQ(ground->footSounds, ground->Normalfootsounds);
}
