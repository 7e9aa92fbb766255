#include <cmath>

#include "player_fixture.h"

using namespace player_test;
using player::CameraControllesAssaults;

namespace {

class Cameras : public PlayerWorld {
 protected:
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
    CameraControllesAssaults::_targetFieldOfView = c.target;
    const float direction = c.target < 60.0f ? -1.0f : 1.0f;
    float before = 60.0f;
    int steps = 0;
    while (cam.fieldOfView() != c.target && steps < 200) {
      before = cam.fieldOfView();
      Step();
      ++steps;
      if (cam.fieldOfView() != c.target) {
        EXPECT_NEAR(cam.fieldOfView() - before, direction * 0.4f, 1e-3f) << "step " << steps;
      }
    }
    EXPECT_EQ(cam.fieldOfView(), c.target);
    EXPECT_NEAR(before, c.lastBeforeSnap, 1e-3f) << "the snap comes from within 1 degree";
    EXPECT_EQ(steps, 49) << "48 steps of 0.4 degrees, then the snap";
    Destroy(aim->gameObject());
    Step();
  }
}

TEST_F(Cameras, AJumpOfTheLookAngleIsAppliedSmoothlyAtFourTimesTheStepLength) {
  CameraControllesAssaults* aim = AimCamera(60.0f);
  aim->rotationX = 90.0f;
  Step();
  EXPECT_NEAR(aim->FinalRotWithLerp.x, 7.2f, 1e-3f);
  const float heading = mathf::DeltaAngle(0.0f, aim->transform()->localEulerAngles().y);
  EXPECT_NEAR(heading, 7.2f, 0.02f) << "plus the faint idle sway";
  float previous = aim->FinalRotWithLerp.x;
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
  for (auto [fall, desired] : {std::pair{60.0f, 10.0f}, std::pair{6.0f, 2.0f}}) {
    body->SetVelocity({0, -fall, 0});
    Step();
    EXPECT_NEAR(orbit->Desiredcamspeed, desired, 0.05f);
  }
  RunFor(2.0f);
  EXPECT_NEAR(orbit->distance, 10.0f, 1e-4f);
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
  look->xAxisClamp = 89.0f;
  input.MouseMove({500, 440});  // "Mouse Y" -6: would take the clamp to 95
  Step();
  EXPECT_FLOAT_EQ(look->xAxisClamp, 90.0f);
  EXPECT_NEAR(go->transform().forward().y, -1.0f, 1e-3f) << "pitch 90 looks straight down";
}
