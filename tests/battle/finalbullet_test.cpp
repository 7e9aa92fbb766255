/*
 * Plays the final kill of a level, from the shot through the bullet's flight and the victim's
 * death to the level-complete page. The setup brings a level to one kill below its target, reports
 * the last shot and then switches the bullet's rig on, in that order. The tests advance the game
 * in steps of 0.02 s and read the bullet's speed, the camera's field of view, the victim and the
 * page. Two parameterized suites repeat the sequence with a skip at different stages and at
 * different playback paces. The pace, the time scale and the kill counts are static state shared
 * between tests.
 */
#include "battle/finalbullet.h"
#include "battle/saved_progress.h"
#include "battle_fixture.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"

using namespace battle_test;
using battle::Finalbullet;

namespace {

class FinalKill : public BattleWorld {
 protected:
  // The pace and the time scale outlive a test, so they go back to 1 here; otherwise a run at pace
  // 2 would speed up the tests after it.
  void TearDown() override {
    Finalbullet::Playbackspeed = 1.0f;
    Time::SetTimeScale(1.0f);
    BattleWorld::TearDown();
  }

  Finalbullet* rig = nullptr;
  Camera* follow = nullptr;
  FakeBot* victim = nullptr;

  Rigidbody* spine = nullptr;  // the victim's body part, with `ragdoll`

  // A level at its final kill: the victim 20 m ahead of the player, on the rig's line. With
  // `ragdoll` the victim is hit on a kinematic body part that its death frees.
  void SetUpRig(float victimDistance, bool ragdoll = false) {
    StartLevel(5);  // target 3
    GameObject* playerObject = Make("GroundPlayer");
    GameObject* set = Make("Finalset");
    // The rig stays off while it is built, so its sequence cannot begin before its fields are set
    // and the final shot is reported.
    set->SetActive(false);
    set->transform().SetPosition({0, 1.5f, 0});
    auto* body = set->AddComponent<Rigidbody>();
    // Kinematic and without gravity, the bullet goes where the script moves it and does not fall
    // during the flight.
    body->SetIsKinematic(true);
    body->SetUseGravity(false);
    auto* trigger = set->AddComponent<SphereCollider>();
    trigger->SetRadius(0.1f);
    // A trigger reports the contact without pushing the victim, so a push seen in a test comes
    // from the rig.
    trigger->SetIsTrigger(true);
    rig = set->AddComponent<Finalbullet>();
    rig->Bulletobj = body;
    rig->Player = &playerObject->transform();
    // As a child of the rig the camera travels with the bullet, 1 m behind it and slightly to the
    // side and above.
    GameObject* cam = Make("Followcamera", &set->transform());
    cam->transform().SetLocalPosition({0.3f, 0.2f, -1.0f});
    follow = cam->AddComponent<Camera>();
    rig->Followcamera = follow;

    GameObject* bot = Make("Bot");
    bot->transform().SetPosition({0, 1.5f, victimDistance});
    victim = bot->AddComponent<FakeBot>();
    if (ragdoll) {
      GameObject* part = Make("Spine", &bot->transform());
      // The box is 1 m deep around the bot's position, so with the victim at 20 m the bullet meets
      // it at 19.5 m.
      part->AddComponent<BoxCollider>()->SetSize({1, 2, 1});
      spine = part->AddComponent<Rigidbody>();
      spine->SetIsKinematic(true);
      spine->SetUseGravity(false);
      victim->ragdoll.emplace_back(spine);
    } else {
      bot->AddComponent<BoxCollider>()->SetSize({1, 2, 1});
    }
    for (int i = 0; i < 2; ++i) Make("Other")->AddComponent<FakeBot>();
    // The new objects get one step to start up before the counter is set, so nothing they do at
    // their start can overwrite it.
    Step();
    // Two kills of the target of 3 are already counted; the shot reported below is the third.
    UIcontrol::Noofenemieskilled = 2;
    Finalbullet::Finalcharacterpos = bot->transform().position() - Vector3(0, 1.5f, 0);
    UIcontrol::ReportBotKilled(*victim, true, false);  // the final shot
    set->SetActive(true);                               // the ground controller's part
  }
};

}  // namespace

TEST_F(FinalKill, TheBulletSpeedsUpByHalfAUnitPerStepUpToHalfTheVictimsDistance) {
  SetUpRig(20.0f);
  EXPECT_FALSE(victim->dead) << "the victim stands until the bullet lands";
  EXPECT_FLOAT_EQ(follow->fieldOfView(), 15.0f);
  RunFor(0.16f);  // the flight starts 0.15 s after the rig comes on
  std::vector<float> speeds;
  for (int i = 0; i < 4; ++i) {
    Step();
    speeds.push_back(rig->speed);
  }
  EXPECT_FLOAT_EQ(speeds[0], 1.0f);
  EXPECT_FLOAT_EQ(speeds[1], 1.5f);
  EXPECT_FLOAT_EQ(speeds[3], 2.5f);
  // Rising by 0.5 a step from 1.0, the speed needs 18 more steps to reach 10, and this second has
  // 50.
  RunFor(1.0f);
  EXPECT_FLOAT_EQ(rig->speed, 10.0f) << "half of the 20 m to the victim";
}

TEST_F(FinalKill, TheLandingRunsTheVictimsDeathAndTheCompletePageFollows) {
  SetUpRig(20.0f);
  RunFor(8.0f);
  EXPECT_TRUE(rig->Lookcharacternow);
  EXPECT_TRUE(victim->dead);
  // The count is 1 and not 3, because the two earlier kills were only set as a number and no bot
  // died for them.
  EXPECT_EQ(UIcontrol::Noofenemiesdead, 1);
  EXPECT_EQ(rig->Characterobj.get(), victim->gameObject());
  EXPECT_TRUE(ui->Levelcompleteset->activeSelf());
  EXPECT_FALSE(ui->Allcontrols->activeSelf());
}

TEST_F(FinalKill, TheBulletCameraWidensFromFifteenToEightyOverOneHundredThirtySteps) {
  SetUpRig(2000.0f);  // far away: the flight lasts long enough
  RunFor(0.16f);
  // From 15 to 80 is 65 degrees, on average half a degree for each of the 130 steps; one step
  // short must still be below 80.
  Step(129);
  EXPECT_LT(follow->fieldOfView(), 80.0f);
  Step(1);
  EXPECT_FLOAT_EQ(follow->fieldOfView(), 80.0f);
  Step(10);
  EXPECT_FLOAT_EQ(follow->fieldOfView(), 80.0f);
}

TEST_F(FinalKill, TheImpactPushesTheFreedBodyPartAndTheViewWidensOnToEighty) {
  SetUpRig(20.0f, /*ragdoll=*/true);
  RunFor(0.16f);
  int steps = 0;
  // The limit of 400 steps, or 8 s, ends the loop if the bullet never lands.
  while (!rig->Lookcharacternow && steps < 400) {
    Step();
    ++steps;
  }
  ASSERT_TRUE(rig->Lookcharacternow);
  // This also keeps the `130 - steps` below positive.
  ASSERT_LT(steps, 129) << "the bullet lands before the view is at its widest";
  EXPECT_TRUE(victim->dead);
  EXPECT_FALSE(spine->isKinematic());
  EXPECT_GT(spine->velocity().z, 40.0f) << "the push of 50 along the bullet's line";
  EXPECT_LT(follow->fieldOfView(), 80.0f);
  // The steps before the landing count towards the 130. After a landing at step 60, for example,
  // 70 remain.
  Step(130 - steps);
  EXPECT_FLOAT_EQ(follow->fieldOfView(), 80.0f) << "the view widens for 130 steps of flight";
}

struct SkipCase {
  const char* when;
  float after;       // seconds from the final shot to the skip
  bool untilLanded;  // or until the bullet has landed
};

class FinalKillSkip : public FinalKill, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(FinalKillSkip, ASkipEndsTheSequenceOnceWithOneCompletePageAndOnePayment) {
  const SkipCase& c = GetParam();
  SetUpRig(20.0f);
  // Coins and ledger are read before the sequence, so the checks below measure what this one kill
  // paid.
  const int cash = battle::Upgradepage::CheckCash();
  const long long paid = battle::Upgradepage::Ledger().levelRewards;
  log::Capture capture;
  RunFor(c.after);
  // The loop body runs just for the case that waits for the landing; the other two have already
  // stopped at their time.
  for (int i = 0; c.untilLanded && !rig->Lookcharacternow && i < 400; ++i) Step();
  ASSERT_TRUE(Finalbullet::Running());
  EXPECT_FALSE(ui->Levelcompleteset->activeSelf());
  // The call itself performs the skip and returns whether there was a sequence to end.
  EXPECT_TRUE(Finalbullet::Skiprunning());
  // At once: the victim's death as on a landing, and the page.
  EXPECT_TRUE(rig->Lookcharacternow);
  EXPECT_TRUE(victim->dead);
  EXPECT_EQ(UIcontrol::Noofenemiesdead, 1);
  EXPECT_TRUE(ui->Levelcompleteset->activeSelf());
  EXPECT_FALSE(ui->Allcontrols->activeSelf());
  EXPECT_FALSE(Finalbullet::Running());
  EXPECT_FALSE(Finalbullet::Skiprunning()) << "a second key skips nothing";
  // The page and the payment that a landing had scheduled must not come a second time after the
  // skip.
  RunFor(6.0f);  // past the delays the landing had asked for
  EXPECT_EQ(capture.Count("Show levelcomplete page..."), 1u);
  EXPECT_EQ(battle::Upgradepage::Ledger().levelRewards - paid, 300);
  EXPECT_EQ(battle::Upgradepage::CheckCash() - cash, 300);  // level 5 pays 300, once
  EXPECT_EQ(UIcontrol::Noofenemiesdead, 1);
}

// The flight starts at 0.15 s, so 0.05 s falls before it and 0.5 s within it. The third case skips
// after the landing, before the page appears 2 s later.
INSTANTIATE_TEST_SUITE_P(AtEachStage, FinalKillSkip,
                         ::testing::Values(SkipCase{"aiming", 0.05f, false},
                                           SkipCase{"flying", 0.5f, false},
                                           SkipCase{"looking", 0.0f, true}),
                         [](const auto& info) { return std::string(info.param.when); });

class FinalKillPace : public FinalKill, public ::testing::WithParamInterface<float> {};

TEST_P(FinalKillPace, TheChosenPaceRunsTheWholeSequenceFasterOrSlowerAndThePageAtNormalTime) {
  // The same game time from the shot to the page at every pace; the real time it takes (the
  // frames a player watches) is that divided by the pace.
  const float pace = GetParam();
  // The pace is set before the rig comes on, so it covers the sequence from its first step.
  Finalbullet::Playbackspeed = pace;
  SetUpRig(20.0f);
  const double game = Time::time(), real = Time::unscaledTime();
  int frames = 0;
  while (!ui->Levelcompleteset->activeSelf() && frames < 2000) {
    Step();
    ++frames;
  }
  ASSERT_TRUE(ui->Levelcompleteset->activeSelf());
  const double gameSpent = Time::time() - game, realSpent = Time::unscaledTime() - real;
  EXPECT_GT(gameSpent, 2.0) << "the landing, then the page 2 s later";
  // At pace 2, for example, 3 s of game time take 1.5 s of real time, which is 75 frames of 0.02
  // s.
  EXPECT_NEAR(realSpent, gameSpent / pace, 0.05);
  EXPECT_NEAR(frames * 0.02, gameSpent / pace, 0.05);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f) << "the page plays at the normal pace";
}

INSTANTIATE_TEST_SUITE_P(SlowNormalFast, FinalKillPace, ::testing::Values(0.5f, 1.0f, 2.0f));
