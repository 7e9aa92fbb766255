/*
 * Drives a skydiver through its stages, from the countdown and jump through free fall and the
 * parachute to the landing, and checks the state after chosen steps. The tests share the world
 * builders of the fixture, and most call StartFall first, because the poses, drag and parachute
 * they check belong to a fall that has begun. Input is written straight into the stick's
 * inputvector or given as a key, and takes effect when the world is stepped. Loops that build a
 * diver per case also destroy it, so that one case cannot leak into the next.
 */
#include <cmath>
#include <string>
#include <vector>

#include "platform/render/render_state.h"
#include "player_fixture.h"

using namespace player_test;

namespace {

class Skydive : public PlayerWorld {};

}  // namespace

TEST_F(Skydive, LeftAloneTheCountdownRunsFifteenToZeroThenJumpsAndFallsOneAndAHalfSecondsLater) {
  Playerflycontroller* sky = Skydiver({0, 500, 0});
  sky->_Autodivetext = Make("Countdown")->AddComponent<Text>();
  Step();
  const float start = Time::time();
  std::vector<std::string> shown{sky->_Autodivetext->text()};
  // The 20 s cap makes a countdown that never jumps fail the checks below instead of looping
  // forever.
  while (!sky->Playeranim->GetBool("Jump") && Time::time() - start < 20.0f) {
    Step();
    // Only changes of the text are recorded, so the list holds one entry per number shown, 15 down
    // to 0, however many steps each number stays up.
    if (sky->_Autodivetext->text() != shown.back()) shown.push_back(sky->_Autodivetext->text());
  }
  std::vector<std::string> expected;
  for (int i = 15; i >= 0; --i) expected.push_back(std::to_string(i));
  EXPECT_EQ(shown, expected);
  EXPECT_NEAR(Time::time() - start, 15.0f, 0.03f);
  EXPECT_FALSE(sky->_Autodivetext->gameObject()->activeSelf());
  EXPECT_FALSE(sky->Playerrigidbody->useGravity()) << "the diver waits in the helicopter";

  // The two runs bracket the 1.5 s delay: at 1.46 s the fall must not have begun, at 1.52 s it
  // must have.
  RunFor(1.46f);
  EXPECT_FALSE(sky->IsJumped);
  RunFor(0.06f);
  EXPECT_TRUE(sky->IsJumped);
  EXPECT_TRUE(sky->Playerrigidbody->useGravity());
  EXPECT_TRUE(sky->Playeranim->GetBool("Fly"));
  EXPECT_FLOAT_EQ(sky->Playerrigidbody->drag(), 0.5f);
}

TEST_F(Skydive, TheJumpButtonHidesTheCountdownAtOnceAndCancelsIt) {
  Playerflycontroller* sky = Skydiver({0, 500, 0});
  sky->_Autodivetext = Make("Countdown")->AddComponent<Text>();
  sky->Jumpsounds = {MakeAudioClip("jump", 0.5f)};
  RunFor(3.0f);
  const std::string frozen = sky->_Autodivetext->text();
  // The jump goes through the published link instead of the local pointer, so this also needs the
  // diver to be reachable that way.
  battle::Published<battle::SkydiveLink>::Get()->Jumpnow();
  EXPECT_FALSE(sky->_Autodivetext->gameObject()->activeSelf());
  // With the 3 s already run this reaches 19 s, past the 15 s at which an uncancelled countdown
  // would have jumped again.
  RunFor(16.0f);
  EXPECT_EQ(sky->_Autodivetext->text(), frozen);
  EXPECT_EQ(sky->_Jumpsoundsource->playCount(), 1) << "the countdown never jumps a second time";
  EXPECT_TRUE(sky->IsJumped);
}

TEST_F(Skydive, TheHeightAndFallSpeedShowOnlyWhileInTheAirAfterTheJump) {
  Playerflycontroller* sky = Skydiver({0, 500, 0});
  sky->_Divereadout = Make("Readout")->AddComponent<Text>();
  RunFor(1.0f);
  EXPECT_FALSE(sky->_Divereadout->gameObject()->activeSelf()) << "still in the helicopter";
  sky->Jumpnow();
  RunFor(3.0f);
  ASSERT_TRUE(sky->IsJumped);
  EXPECT_TRUE(sky->_Divereadout->gameObject()->activeSelf());
  // Position and velocity are read after the last step with no step in between, so the rounded
  // numbers must equal the text exactly.
  const int height = static_cast<int>(std::lround(sky->transform()->position().y));
  const int fall = static_cast<int>(std::lround(-sky->Playerrigidbody->velocity().y));
  EXPECT_GT(fall, 5) << "falling by now";
  EXPECT_EQ(sky->_Divereadout->text(),
            "HEIGHT " + std::to_string(height) + " m    FALL " + std::to_string(fall) + " m/s");
  sky->Isreachedground = true;
  Step();
  EXPECT_FALSE(sky->_Divereadout->gameObject()->activeSelf()) << "landed";
}

TEST_F(Skydive, FreeFallPosesFollowTheStickOutsideItsDeadZone) {
  struct Case {
    const char* what;
    Vector3 stick;
    // StartFall leaves Fly set. Clearing it first tells a step that sets Fly again (the stick at
    // rest) from one that leaves it alone (a small push inside the dead zone); without the
    // clearing both would read true.
    bool clearFly;
    bool fly, downlean, uplean;
    float drag;
    const char* wind;
  };
  const Case cases[] = {
      {"inside the dead zone, Fly not re-applied", {0.1f, 0, 0.1f}, true, false, false, false, 0.5f, "wind_fall"},
      {"pushed forward: the dive", {0, 0, 1}, false, false, true, false, 0.0f, "wind_dive"},
      {"pulled back", {0, 0, -1}, false, false, false, true, 0.5f, "wind_fall"},
      {"at rest after a pose", {0, 0, 0}, true, true, false, false, 0.5f, "wind_fall"},
      {"sideways resets the poses", {-1, 0, 0}, false, false, false, false, 0.5f, "wind_fall"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Playerflycontroller* sky = Skydiver({0, 3000, 0});
    sky->_Joystick = Make("Flystick")->AddComponent<player::Flycontroljoystick>();
    StartFall(sky);
    if (c.clearFly) sky->Playeranim->SetBool("Fly", false);
    sky->_Joystick->inputvector = c.stick;
    // Taken just before the step, so the difference below is the gain of that single step: a stick
    // at -1 must give about -0.1.
    const float vx = sky->Playerrigidbody->velocity().x;
    Step();
    EXPECT_EQ(sky->Playeranim->GetBool("Fly"), c.fly);
    EXPECT_EQ(sky->Playeranim->GetBool("Downlean"), c.downlean);
    EXPECT_EQ(sky->Playeranim->GetBool("Uplean"), c.uplean);
    EXPECT_FLOAT_EQ(sky->Playerrigidbody->drag(), c.drag);
    ASSERT_TRUE(sky->_Thissource->clip());
    EXPECT_EQ(sky->_Thissource->clip()->name, c.wind);
    EXPECT_NEAR(sky->Playerrigidbody->velocity().x - vx, c.stick.x * 0.1f, 0.01f)
        << "sideways impulse of 0.1 per step at full stick";
    Destroy(sky->gameObject());
    Destroy(sky->_Joystick->gameObject());
    Step();
  }
}

TEST_F(Skydive, AFullDiveSettlesNearTheSpeedLimitOfSeventy) {
  Playerflycontroller* sky = Skydiver({0, 5000, 0});
  sky->_Joystick = Make("Flystick")->AddComponent<player::Flycontroljoystick>();
  StartFall(sky);
  sky->_Joystick->inputvector = {0, 0, 1};
  RunFor(10.0f);
  // The extreme starting values make the first sample replace both. A band is checked because the
  // speed keeps moving around 70: drag is zero below the limit and builds up above it.
  float slowest = 1e9f, fastest = 0.0f;
  for (int i = 0; i < 100; ++i) {
    Step();
    const float v = Magnitude(sky->Playerrigidbody->velocity());
    slowest = std::min(slowest, v);
    fastest = std::max(fastest, v);
  }
  EXPECT_GT(slowest, 66.0f);
  EXPECT_LT(fastest, 74.0f);
}

TEST_F(Skydive, ARoofWithinAHundredMetresOpensTheParachuteButOpenGroundDoesNot) {
  for (const char* tag : {"Untagged", "Ground"}) {
    SCOPED_TRACE(tag);
    // The slab is 2 m thick and centred at -1, so its top lies at 0 and the diver's y can be read
    // as its height above it. Tag and layer change together between the two cases.
    GameObject* below = Slab(tag, {0, -1, 0}, {400, 2, 400}, std::string(tag) == "Ground" ? 0 : 31);
    Playerflycontroller* sky = Skydiver({0, 160, 0});
    StartFall(sky);
    // Negative means not opened yet, so the height is stored once, at the first step that sees
    // Flycount at 1.
    float openedAt = -1.0f;
    for (int i = 0; i < 1500 && !sky->Isreachedground; ++i) {
      Step();
      if (openedAt < 0.0f && sky->Flycount == 1) openedAt = sky->transform()->position().y;
    }
    ASSERT_TRUE(sky->Isreachedground);
    if (std::string(tag) == "Ground") {
      EXPECT_EQ(sky->Flycount, 0);
      EXPECT_EQ(sky->prachuteobj->transform().localScale(), Vector3(0.0f));
      // The 0.9 is half the height of the diver's 1.8 m capsule, since its position is the centre.
      EXPECT_LE(sky->transform()->position().y, 5.0f + 0.9f + 2.0f);
    } else {
      EXPECT_GT(openedAt, 90.0f);
      EXPECT_LE(openedAt, 100.0f + 0.5f);
      EXPECT_EQ(sky->Playeranim->triggerHistory().size(), 1u);
    }
    EXPECT_FLOAT_EQ(sky->Playerrigidbody->drag(), 0.0f) << "ground reached: no drag";
    Destroy(below);
    Destroy(sky->gameObject());
    Step();
  }
}

TEST_F(Skydive, OpeningTheParachuteTwiceHasTheEffectOfOneOpening) {
  Slab("Untagged", {0, -1, 0}, {400, 2, 400}, 31);
  // At 60 m the diver is already inside the 100 m at which a roof opens the parachute, so the key
  // and the probe both ask for it.
  Playerflycontroller* sky = Skydiver({0, 60, 0});
  sky->Cameraanimator = Make("Skycamera")->AddComponent<Animator>();
  sky->Camfollowobj = Make("Camfollow", sky->transform());
  StartFall(sky);
  input.KeyDown(KeyCode::kSpace);  // the key, then the roof probe on the following steps
  RunFor(0.5f);
  EXPECT_EQ(sky->Flycount, 1);
  EXPECT_EQ(sky->Playeranim->triggerHistory().size(), 1u);
  EXPECT_EQ(sky->Cameraanimator->triggerHistory().size(), 1u);
  // No jump sounds are set up here, so the one play belongs to the opening.
  EXPECT_EQ(sky->_Jumpsoundsource->playCount(), 1);
  EXPECT_TRUE(sky->_Thissource->mute());
  EXPECT_EQ(sky->Camfollowobj->transform().localPosition(), Vector3(0, 14, -12));
  EXPECT_EQ(sky->prachuteobj->transform().localScale(), Vector3(1.0f));
}

TEST_F(Skydive, TheFirstContactBelowHandsOverToTheGroundControllerWhenThereIsOne) {
  for (bool withGround : {true, false}) {
    SCOPED_TRACE(withGround ? "with a ground controller" : "without one");
    // Fog settings are global; resetting them on each pass means the 250 checked below must come
    // from this pass's handover.
    RenderSettings::Reset();
    Slab("Ground", {0, -1, 0}, {400, 2, 400});
    playercontroller* ground = nullptr;
    if (withGround) {
      ground = GroundPlayer({100, 0, 100});
      // The builder returns the ground player switched on. It is switched off here so that finding
      // it active later proves the handover did it.
      ground->gameObject()->SetActive(false);
    }
    Playerflycontroller* sky = Skydiver({0, 30, 0});
    sky->Camerobj = Make("Skydivecamera");
    sky->Targetobj = Make("Targetobj");
    StartFall(sky);
    Vector3 last;
    // With a handover the loop ends when the diver is switched off; without one it runs all 500
    // steps, and the diver must simply have come to the ground.
    for (int i = 0; i < 500 && sky->gameObject()->activeSelf(); ++i) {
      last = sky->transform()->position();
      Step();
    }
    if (withGround) {
      EXPECT_FALSE(sky->gameObject()->activeSelf());
      EXPECT_FALSE(sky->Camerobj->activeSelf());
      EXPECT_FALSE(sky->Targetobj);
      ASSERT_TRUE(ground->gameObject()->activeSelf());
      EXPECT_NEAR(RenderSettings::fogEndDistance(), 250.0f, 1e-4f);
      Step();
      // Standing where it was built, the ground player's centre would be at 0.95, so a height
      // above 1 shows that it was moved.
      EXPECT_GT(ground->transform()->position().y, 1.0f) << "placed 5 m above the diver";
    } else {
      EXPECT_TRUE(sky->gameObject()->activeSelf());
      EXPECT_TRUE(sky->Camerobj->activeSelf());
      EXPECT_LT(last.y, 2.0f);
    }
    // The pass without a ground controller must not find the one from the pass before, so the
    // whole world is cleared.
    for (GameObject* go : engine.AllObjects()) {
      if (!go->transform().parent()) Destroy(go);
    }
    Step();
  }
}

TEST_F(Skydive, EachPhaseOfTheFallSetsItsOwnDragAndTheParachuteHoldsOneAndAHalf) {
  Playerflycontroller* sky = Skydiver({0, 5000, 0});
  sky->_Joystick = Make("Flystick")->AddComponent<player::Flycontroljoystick>();
  Rigidbody& body = *sky->Playerrigidbody;
  StartFall(sky);
  EXPECT_FLOAT_EQ(body.drag(), 0.5f) << "the fall begins";

  sky->_Joystick->inputvector = {0, 0, 1};
  Step();
  EXPECT_FLOAT_EQ(body.drag(), 0.0f) << "the dive";

  // Above 70 m/s the drag grows by the step length each step and stops at 1.
  const float above[] = {0.02f, 0.04f, 0.06f};
  for (float expected : above) {
    // The speed is forced back to 100 before every step, since the fall and the drag change it and
    // the drag grows only above the limit.
    body.SetVelocity({0, -100, 0});
    Step();
    EXPECT_NEAR(body.drag(), expected, 1e-5f);
  }
  // Unlimited growth would give 0.06 + 60 x 0.02 = 1.26, so these steps are enough to reach the
  // stop at 1.
  for (int i = 0; i < 60; ++i) {
    body.SetVelocity({0, -100, 0});
    Step();
  }
  EXPECT_FLOAT_EQ(body.drag(), 1.0f);
  body.SetVelocity({0, -50, 0});
  Step();
  EXPECT_FLOAT_EQ(body.drag(), 0.0f) << "below the limit the dive's drag returns";

  sky->_Joystick->inputvector = {0, 0, 0};
  sky->Openparachute();
  EXPECT_FLOAT_EQ(body.drag(), 1.5f);
  // One step of full forward stick would set the drag to 0 in free fall; under the parachute it
  // must leave 1.5 in place.
  sky->_Joystick->inputvector = {0, 0, 1};
  Step();
  sky->_Joystick->inputvector = {0, 0, 0};
  // Each step keeps 0.97 of the distance to the settled speed, so after 400 steps almost nothing
  // is left of the 50 m/s at the start.
  RunFor(8.0f);
  EXPECT_FLOAT_EQ(body.drag(), 1.5f) << "no pose or speed limit changes it under the parachute";
  // v = (v + g dt) (1 - 1.5 dt) settles at 0.97 * 9.81 * 0.02 / 0.03.
  EXPECT_NEAR(body.velocity().y, -6.344f, 0.01f) << "the sinking speed under the parachute";
}

TEST_F(Skydive, UnderTheParachuteTheStickTiltsAndPushesTheDiver) {
  struct Case {
    const char* what;
    Vector3 stick;
    float startHeading;
    Vector3 settled;  // pitch, heading, roll after a long hold
    // Horizontal velocity (x, z) gained in the first step: 0.25 along the right and forward
    // directions of the first step's small tilt, times 0.97 for the drag of 1.5.
    Vector2 pushed;
  };
  // For the right case, the first step turns 0.04 of the way to heading 40, about 1.6 degrees. The
  // push of 0.25 x 0.97 = 0.2425 therefore points almost along x, with a small negative z part.
  const Case cases[] = {
      {"at rest it turns back to the world's forward", {0, 0, 0}, 90.0f, {0, 0, 0}, {0, 0}},
      {"right: heading 40, roll -30, pushed right", {1, 0, 0}, 0.0f, {0, 40, -30}, {0.2424f, -0.0066f}},
      {"forward: pitch 30, pushed forward", {0, 0, 1}, 0.0f, {30, 0, 0}, {0, 0.2425f}},
      {"back and left", {-1, 0, -1}, 0.0f, {-30, -40, 30}, {-0.2373f, -0.2475f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Playerflycontroller* sky = Skydiver({0, 5000, 0});
    sky->_Joystick = Make("Flystick")->AddComponent<player::Flycontroljoystick>();
    Rigidbody& body = *sky->Playerrigidbody;
    StartFall(sky);
    body.SetRotation(quat::Euler(0, c.startHeading, 0));
    sky->Openparachute();
    sky->_Joystick->inputvector = c.stick;
    const Vector3 before = body.velocity();
    Step();
    const Vector3 gained = body.velocity() - before;
    EXPECT_NEAR(gained.x, c.pushed.x, 0.001f);
    // The second component of the two-part vector holds z, not height.
    EXPECT_NEAR(gained.z, c.pushed.y, 0.001f);
    if (c.startHeading != 0.0f) {
      // From heading 90 towards 0, one step leaves 90 x 0.96 = 86.4.
      EXPECT_NEAR(sky->transform()->eulerAngles().y, 86.4f, 1e-2f)
          << "one step turns 2 x 0.02 of the way";
    }
    // In 300 steps the remaining angle shrinks by 0.96 each time, far below the 0.1 degree
    // tolerance.
    RunFor(6.0f);
    const Vector3 angles = sky->transform()->eulerAngles();
    // Comparing by the shortest turn makes -30 and 330 count as the same angle.
    EXPECT_NEAR(mathf::DeltaAngle(c.settled.x, angles.x), 0.0f, 0.1f);
    EXPECT_NEAR(mathf::DeltaAngle(c.settled.y, angles.y), 0.0f, 0.1f);
    EXPECT_NEAR(mathf::DeltaAngle(c.settled.z, angles.z), 0.0f, 0.1f);
    Destroy(sky->gameObject());
    Destroy(sky->_Joystick->gameObject());
    Step();
  }
}
