/*
 * Checks cameras and what hangs on them: the aim camera's easing and zoom, the orbit and follow
 * cameras of the skydive, mouse look, the zoom slider, a position marker and the sway of the gun
 * model. Most tests set public fields, run a frame of 0.02 s and compare with a value worked out
 * by hand from a speed times that step. The field of view target is static and outlives a single
 * camera, so tests assign it before relying on it. Cases in a loop destroy their objects and run a
 * frame before the next case.
 */
#include <cmath>

#include "player_fixture.h"

using namespace player_test;
using player::CameraControllesAssaults;

namespace {

class Cameras : public PlayerWorld {
 protected:
  // The camera gets its field of view before the controller is added. The frame at the end lets
  // the controller start up, so callers can use _targetCamera straight away.
  CameraControllesAssaults* AimCamera(float fov) {
    GameObject* go = Make("Aimcamera");
    go->AddComponent<Camera>()->SetFieldOfView(fov);
    auto* aim = go->AddComponent<CameraControllesAssaults>();
    Step();
    return aim;
  }
};

}  // namespace

TEST_F(Cameras, TheFieldOfViewEasesByTwentyDegreesPerSecondAndSnapsOnceWithinOne) {
  struct Case {
    const char* what;
    float target;
    float lastBeforeSnap;  // the first value within 1 degree of the target
  };
  const Case cases[] = {
      {"narrowing from 60 to 40", 40.0f, 40.8f},
      {"widening from 60 to 80", 80.0f, 79.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CameraControllesAssaults* aim = AimCamera(60.0f);
    Camera& cam = *aim->_targetCamera;
    // Set after the camera has started, since the target is shared by the class and a previous
    // case leaves its own value there.
    CameraControllesAssaults::_targetFieldOfView = c.target;
    const float direction = c.target < 60.0f ? -1.0f : 1.0f;
    float before = 60.0f;
    int steps = 0;
    // The limit of 200 ends the loop if the target is never reached; the checks below then fail
    // instead of the test hanging.
    while (cam.fieldOfView() != c.target && steps < 200) {
      before = cam.fieldOfView();
      Step();
      ++steps;
      // The snap frame is left out, as it covers 0.8 degrees and not 0.4.
      if (cam.fieldOfView() != c.target) {
        EXPECT_NEAR(cam.fieldOfView() - before, direction * 0.4f, 1e-3f) << "step " << steps;
      }
    }
    EXPECT_EQ(cam.fieldOfView(), c.target);
    EXPECT_NEAR(before, c.lastBeforeSnap, 1e-3f) << "the snap comes from within 1 degree";
    // 48 x 0.4 = 19.2 degrees leave 0.8 to go, which is within 1. One step earlier the gap was
    // still 1.2, so the snap cannot come sooner.
    EXPECT_EQ(steps, 49) << "48 steps of 0.4 degrees, then the snap";
    Destroy(aim->gameObject());
    Step();
  }
}

TEST_F(Cameras, AJumpOfTheLookAngleIsAppliedSmoothlyAtFourTimesTheStepLength) {
  CameraControllesAssaults* aim = AimCamera(60.0f);
  aim->rotationX = 90.0f;
  Step();
  // One frame covers 4 x 0.02 = 8 % of the gap: 90 x 0.08 = 7.2.
  EXPECT_NEAR(aim->FinalRotWithLerp.x, 7.2f, 1e-3f);
  // DeltaAngle turns an angle just below 360 into a small negative one, so the comparison does not
  // depend on how the heading is wrapped.
  const float heading = mathf::DeltaAngle(0.0f, aim->transform()->localEulerAngles().y);
  EXPECT_NEAR(heading, 7.2f, 0.02f) << "plus the faint idle sway";
  float previous = aim->FinalRotWithLerp.x;
  // The gap shrinks by 8 % a frame and so stays above zero. After these frames about 0.0003
  // degrees are left, and the angle must still be growing.
  for (int i = 0; i < 150; ++i) {
    Step();
    EXPECT_GT(aim->FinalRotWithLerp.x, previous);
    previous = aim->FinalRotWithLerp.x;
  }
  EXPECT_GT(previous, 89.0f);
  EXPECT_LT(previous, 90.0f + 1e-3f);
}

TEST_F(Cameras, TheOrbitCameraCatchesUpWithTheFallAndWidensItsDistanceUnderTheParachute) {
  GameObject* diver = Make("Skydiver");
  auto* body = diver->AddComponent<Rigidbody>();
  // Without gravity the velocity stays what the test sets, and the speeds below can be compared
  // directly.
  body->SetUseGravity(false);
  auto* sky = diver->AddComponent<Playerflycontroller>();
  sky->Playerrigidbody = body;
  GameObject* rig = Make("Skydivecamera");
  rig->transform().SetPosition({0, 0, -10});
  auto* orbit = rig->AddComponent<player::MouseOrbitImproved>();
  orbit->target = &diver->transform();
  orbit->_Playerrigidbody = body;
  orbit->_Playerflycontroller = sky;
  Step();
  EXPECT_FLOAT_EQ(orbit->distanceMax, 10.0f);
  // The two falls differ by a factor of ten but the speeds by five, so the speed is not simply
  // proportional to the fall.
  for (auto [fall, desired] : {std::pair{60.0f, 10.0f}, std::pair{6.0f, 2.0f}}) {
    body->SetVelocity({0, -fall, 0});
    Step();
    EXPECT_NEAR(orbit->Desiredcamspeed, desired, 0.05f);
  }
  RunFor(2.0f);
  EXPECT_NEAR(orbit->distance, 10.0f, 1e-4f);
  // Stands for the open parachute. Both limits become 15, which leaves the distance no room, so it
  // goes from 10 to 15 within the same frame.
  sky->Flycount = 1;
  Step();
  EXPECT_FLOAT_EQ(orbit->Desiredcamspeed, 4.0f);
  EXPECT_FLOAT_EQ(orbit->distanceMin, 15.0f);
  EXPECT_FLOAT_EQ(orbit->distanceMax, 15.0f);
  EXPECT_NEAR(orbit->distance, 15.0f, 1e-4f);
}

TEST_F(Cameras, TheMouseLookPitchStopsAtNinetyDegrees) {
  GameObject* go = Make("Mouselook");
  auto* look = go->AddComponent<player::CameraController>();
  look->mouseSensitivity = 1.0f;
  look->xAxisClamp = 89.0f;
  input.MouseMove({500, 500});
  Step();
  // Set again because the first pointer position may itself have counted as motion and shifted the
  // value.
  look->xAxisClamp = 89.0f;
  input.MouseMove({500, 440});  // "Mouse Y" -6: would take the clamp to 95
  Step();
  // 60 pixels down are -6 on the axis, and 89 + 6 = 95 is cut back to 90.
  EXPECT_FLOAT_EQ(look->xAxisClamp, 90.0f);
  EXPECT_NEAR(go->transform().forward().y, -1.0f, 1e-3f) << "pitch 90 looks straight down";
}

namespace {

// A full-view main camera (the view is 1280 x 720) and a zoom slider whose knob stands at
// viewport height `knob`.
player::ZoomScript* ZoomSlider(GameObject* eye, GameObject* slider, float knob) {
  eye->SetTag("MainCamera");
  eye->AddComponent<Camera>();
  auto* zoom = slider->AddComponent<player::ZoomScript>();
  GameObject* handle = CreateGameObject("Zoomknob", &slider->transform());
  // The knob's world y is read as a viewport height. The x of 3 and z of 5 are there to show which
  // coordinates a move changes.
  handle->transform().SetPosition({3, knob, 5});
  zoom->SliderObj = &handle->transform();
  return zoom;
}

}  // namespace

TEST_F(Cameras, TheZoomSliderTakesItsValueFromWhereTheKnobStoodThenMovesTheKnobToThePointer) {
  // The zoom comes from the knob's old height, not from the pointer: 0.7 gives 2 x 0.5 / 0.6 x 8 =
  // 13.3, cut to 13, and 0.3 gives 2.7, cut to 2. A moved knob keeps its x, takes the pointer's
  // height and gets z = 10.
  struct Case {
    const char* what;
    float knob, pointer;  // viewport heights
    int zoom;
    Vector3 knobAfter;
  };
  // 2 x (knob - 0.2) / 0.6 x 0.8 x 10, cut towards 0.
  const Case cases[] = {
      {"high knob, pointer low in the band", 0.7f, 0.3f, 13, {3, 0.3f, 10}},
      {"low knob, pointer high in the band", 0.3f, 0.75f, 2, {3, 0.75f, 10}},
      {"pointer above the band: nothing moves", 0.7f, 0.9f, 0, {3, 0.7f, 5}},
      {"pointer below the band: nothing moves", 0.7f, 0.1f, 0, {3, 0.7f, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* eye = Make("Maincamera");
    GameObject* slider = Make("Zoomslider");
    player::ZoomScript* zoom = ZoomSlider(eye, slider, c.knob);
    // 960 / 1280 = 0.75 across the view; the height is scaled by 720 to give the viewport value of
    // the case.
    input.MouseMove({960, c.pointer * 720.0f});
    Step();
    EXPECT_EQ(zoom->ZoomValue, 0) << "nothing happens until the slider is held";
    zoom->Touch_Enable = true;
    Step();
    EXPECT_EQ(zoom->ZoomValue, c.zoom);
    EXPECT_NEAR(zoom->Pos_Touch.x, 0.75f, 1e-5f);
    EXPECT_NEAR(zoom->Pos_Touch.y, c.pointer, 1e-5f);
    EXPECT_NEAR(Distance(zoom->SliderObj->position(), c.knobAfter), 0.0f, 1e-5f);
    // The camera is tagged as the main one, so it has to go before the next case makes another.
    Destroy(eye);
    Destroy(slider);
    Step();
  }
}

TEST_F(Cameras, TheZoomSliderStopsAtTheReleaseAndTheAimCameraZoomsByItsValue) {
  player::ZoomScript* zoom = ZoomSlider(Make("Maincamera"), Make("Zoomslider"), 0.7f);
  zoom->Touch_Enable = true;
  input.MouseMove({640, 216});  // viewport height 0.3
  input.MouseButtonDown(0);
  // The first held frame reads the knob at 0.7 and then moves it to 0.3. The next frame reads 0.3,
  // so the value trails the pointer by a frame.
  Step();
  EXPECT_EQ(zoom->ZoomValue, 13);
  Step();
  EXPECT_EQ(zoom->ZoomValue, 2) << "the knob now stands at 0.3";
  input.MouseMove({640, 540});  // 0.75
  // Moved and released before the same frame. That frame still reads the knob at 0.3, giving 2,
  // and moves it to 0.75 before the slider lets go.
  input.MouseButtonUp(0);
  Step();
  EXPECT_FALSE(zoom->Touch_Enable);
  EXPECT_EQ(zoom->ZoomValue, 2);
  EXPECT_NEAR(zoom->SliderObj->position().y, 0.75f, 1e-5f) << "the release frame still follows";
  input.MouseMove({640, 252});  // 0.35
  // The slider is no longer held. Had it gone on, the value would now come from the knob at 0.75
  // and be 14.
  Step(3);
  EXPECT_EQ(zoom->ZoomValue, 2);
  EXPECT_NEAR(zoom->SliderObj->position().y, 0.75f, 1e-5f);

  // The slider is not held, so the frame run inside AimCamera leaves this value alone. The aim
  // camera subtracts it from its own zoom: 50 - 7 = 43.
  zoom->ZoomValue = 7;
  CameraControllesAssaults* aim = AimCamera(60.0f);
  aim->_targetZoomVal = 50;
  aim->ExtraZoom();
  EXPECT_FLOAT_EQ(CameraControllesAssaults::_targetFieldOfView, 43.0f);
  // Moves the target away from 43, so that the next check proves ZoomCamera set it.
  CameraControllesAssaults::_targetFieldOfView = 60.0f;
  aim->ZoomCamera();
  EXPECT_FLOAT_EQ(CameraControllesAssaults::_targetFieldOfView, 43.0f) << "zoom on";
  aim->ZoomCamera();
  EXPECT_FLOAT_EQ(CameraControllesAssaults::_targetFieldOfView, 40.0f) << "zoom off";
}

TEST_F(Cameras, TheFollowCameraClosesOnItsPointFasterTheFasterTheDiverFallsThenLooksAtItsMark) {
  struct Case {
    const char* what;
    float fall;  // m/s
    int flycount;
    float x;  // camera x after one frame, from 0 towards the point at 10
  };
  // The share of the way in one frame is speed x 0.02: at speed 10 it is 0.2, so 10 x 0.2 = 2. In
  // the last case the share is held at 1, and the camera stops at the point without overshooting.
  const Case cases[] = {
      {"free fall at 50 m/s: speed 10", 50.0f, 0, 2.0f},
      {"free fall at rest: speed 0.5", 0.0f, 0, 0.1f},
      {"under the parachute: speed 5 whatever the fall", 50.0f, 1, 1.0f},
      {"free fall at 500 m/s: the whole way", 500.0f, 0, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* diver = Make("Skydiver");
    auto* body = diver->AddComponent<Rigidbody>();
    body->SetUseGravity(false);
    auto* sky = diver->AddComponent<Playerflycontroller>();
    GameObject* point = Make("Followpoint");
    point->transform().SetPosition({10, 0, 0});
    GameObject* mark = Make("Lookmark");
    // Straight behind the place the camera will reach, at the same x. If it turned before it
    // moved, its forward direction would be tilted and the check below would fail.
    mark->transform().SetPosition({c.x, 0, -10});
    GameObject* eye = Make("Followcamera");
    auto* follow = eye->AddComponent<player::Followplayercharacter>();
    follow->Followobj = &point->transform();
    follow->Lookobj = &mark->transform();
    follow->Playerrigidbody = body;
    follow->_playerflycontroller = sky;
    sky->Flycount = c.flycount;
    body->SetVelocity({0, -c.fall, 0});
    Step();
    EXPECT_NEAR(Distance(eye->transform().position(), Vector3(c.x, 0, 0)), 0.0f, 1e-4f);
    EXPECT_NEAR(Distance(eye->transform().forward(), Vector3(0, 0, -1)), 0.0f, 1e-4f)
        << "it looks at the mark from where it moved to";
    for (GameObject* go : {diver, point, mark, eye}) Destroy(go);
    Step();
  }
}

TEST_F(Cameras, APlayerMarkerMovesTheGroundPlayerToItselfOnlyWhenFirstEnabled) {
  GameObject* early = Make("Playermarker");
  // Deactivated before the component is added, so that the later SetActive is its first enable.
  early->SetActive(false);
  early->AddComponent<player::Setplayerposition>();
  // This enable finds no player but still uses up the marker's one chance, as the end of the test
  // shows.
  early->SetActive(true);  // no ground player yet: nothing to move

  playercontroller* ground = GroundPlayer({100, 0, 100});
  GameObject* marker = Make("Playermarker");
  marker->SetActive(false);
  marker->transform().SetPosition({5, 2, -7});
  marker->AddComponent<player::Setplayerposition>();
  EXPECT_EQ(ground->transform()->position(), Vector3(100, 0.95f, 100));
  marker->SetActive(true);
  EXPECT_EQ(ground->transform()->position(), Vector3(5, 2, -7));
  // A physics frame follows, which would pull the player back if its capsule had stayed at the old
  // place.
  Step();
  EXPECT_NEAR(ground->transform()->position().x, 5.0f, 1e-4f) << "the capsule went along";
  EXPECT_NEAR(ground->transform()->position().z, -7.0f, 1e-4f);

  marker->SetActive(false);
  // Moved far off, so a second transfer would be plain to see.
  marker->transform().SetPosition({-40, 2, 40});
  marker->SetActive(true);
  EXPECT_NEAR(ground->transform()->position().x, 5.0f, 1e-4f) << "a second enable does nothing";
  early->SetActive(false);
  early->SetActive(true);
  EXPECT_NEAR(ground->transform()->position().x, 5.0f, 1e-4f);
}

TEST_F(Cameras, TheGunModelSwaysAgainstThePointerWithinItsLimitAndSettlesBackAtRest) {
  // Worked for 5 pixels: the axis is 0.5, the goal lies 0.02 x 0.5 = 0.01 to the left of rest, and
  // 3 x 0.02 = 6 % of that gives 0.1 - 0.0006 = 0.0994. For 40 pixels the goal would be 0.08 away
  // and is cut to 0.03, giving 0.0982.
  struct Case {
    const char* what;
    float pixelsRight;  // pointer motion in one frame ("Mouse X" is a tenth of it)
    float firstX;       // local x after that frame: rest 0.1 eased 6 % (3 per second) to its goal
  };
  const Case cases[] = {
      {"a small motion sways by 0.02 per axis unit", 5.0f, 0.1f - 0.01f * 0.06f},
      {"a fast motion stops at 0.03", 40.0f, 0.1f - 0.03f * 0.06f},
      {"to the left it sways the other way", -40.0f, 0.1f + 0.03f * 0.06f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Returns the pointer to the middle before the gun exists, so the jump back from the previous
    // case does not sway the new one.
    input.MouseMove({500, 500});
    Step(2);  // the pointer stands still from here
    GameObject* gun = Make("Gunmodel");
    gun->transform().SetLocalPosition({0.1f, -0.2f, 0.3f});
    auto* sway = gun->AddComponent<player::WeaponSway>();
    Step();
    // Taken while the pointer rests, so no sway is mixed into it; the last checks measure the
    // return against it.
    EXPECT_EQ(sway->def, Vector3(0.1f, -0.2f, 0.3f)) << "the rest position is where it stood";
    input.MouseMove({500 + c.pixelsRight, 500});
    Step();
    const Vector3 p = gun->transform().localPosition();
    EXPECT_NEAR(p.x, c.firstX, 1e-5f);
    EXPECT_NEAR(p.y, -0.2f, 1e-6f);
    EXPECT_NEAR(p.z, 0.3f, 1e-6f);
    // The roll leans towards 2 degrees per axis unit, 4 % of the way a frame.
    const float roll = gun->transform().localEulerAngles().z;
    // Euler angles are read back as 0 to 360, so a roll of -0.32 degrees arrives as 359.68 and is
    // turned back into a signed angle.
    const float signedRoll = roll > 180.0f ? roll - 360.0f : roll;
    EXPECT_NEAR(signedRoll, c.pixelsRight / 10.0f * 2.0f * 0.04f, 0.01f);
    // Six seconds. At 6 % and 4 % a frame what is left of the sway is far below the tolerances.
    Step(300);  // the pointer rests: back to where it stood, upright
    EXPECT_NEAR(Distance(gun->transform().localPosition(), sway->def), 0.0f, 1e-4f);
    EXPECT_NEAR(quat::Angle(gun->transform().localRotation(), quat::kIdentity), 0.0f, 0.05f);
    platform::Destroy(gun);
    Step();
  }
}
