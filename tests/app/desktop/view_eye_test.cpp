#include "desktop/view_eye.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "battle/uicontrol.h"
#include "desktop/draw_list.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/render_state.h"
#include "platform/ui/graphic.h"
#include "player/cameras.h"
#include "player/playerflycontroller.h"
#include "support/test_world.h"

namespace {

using namespace platform;
using desktop::ViewEye;
using testing_support::TestWorld;

// The smallest ground rig: flat ground, the player's body with his look camera at head height,
// the far scenery's and the first-person gun's cameras on it, and a gun before his eyes.
class ViewEyeTest : public TestWorld {
 protected:
  GameObject* body = nullptr;
  GameObject* look = nullptr;
  GameObject* holder = nullptr;  // moves the gun between the hip and the sights
  GameObject* gun = nullptr;

  void SetUp() override {
    ViewSize::Reset();
    RenderSettings::Reset();
    engine.AddSystem<PhysicsWorld>();
    Solid("Ground", {0, -0.5f, 0}, {200, 1, 200});
    body = Make("Player");
    body->transform().SetPosition({0, 0.9f, 0});
    look = Make("Maincamera", &body->transform());
    look->transform().SetLocalPosition({0, 0.7f, 0});
    look->AddComponent<Camera>();
    look->AddComponent<player::CameraControllesAssaults>();
    auto* far = Make("Farcamera", &look->transform())->AddComponent<Camera>();
    far->SetDepth(-1);
    far->SetNearClipPlane(200);
    far->SetFarClipPlane(2000);
    Make("Weaponcamera", &look->transform())->AddComponent<Camera>()->SetDepth(1);
    GameObject* arms = Make("Weaponroot", &look->transform());
    arms->transform().SetLocalPosition({0, -0.25f, 0.3f});
    holder = Make("Gun0", &arms->transform());
    holder->transform().SetLocalPosition({0.25f, -0.25f, 0.6f});
    gun = Make("Model", &holder->transform());
    gun->AddComponent<MeshRenderer>()->SetShape(PrimitiveType::kCube, {0.06f, 0.1f, 0.6f});
    Step();
  }
  void TearDown() override { battle::UIcontrol::Obj.Reset(); }

  GameObject* Solid(const std::string& name, Vector3 at, Vector3 size) {
    GameObject* go = Make(name);
    go->transform().SetPosition(at);
    go->AddComponent<BoxCollider>()->SetSize(size);
    return go;
  }
  Vector3 Head() const { return look->transform().position(); }
  // Turns the look without a frame (the aim component steers it on every step).
  void Turn(float pitchDegrees, float yawDegrees) {
    look->transform().SetRotation(quat::Euler(pitchDegrees, yawDegrees, 0));
  }
  static const desktop::CameraPass* PassAt(const desktop::World& world, int width) {
    for (const auto& pass : world.cameras) {
      if (pass.width == width) return &pass;
    }
    return nullptr;
  }
  // The pixel, from the view's centre, where a world point shows in the main pass.
  static Vector2 Pixel(const desktop::CameraPass& pass, const Vector3& p) {
    const Vector4 clip = pass.projection * pass.view * Vector4(p, 1.0f);
    return {clip.x / clip.w * 640.0f, clip.y / clip.w * 360.0f};
  }
  static int FigureShapes(const desktop::World& world) {
    int n = 0;
    for (const auto& pass : world.cameras) {
      for (const auto& b : pass.batches) {
        if (b.shape == desktop::Shape::kBall) n += static_cast<int>(b.instances.size());
      }
    }
    return n;
  }
};

TEST_F(ViewEyeTest, OnTheGroundTheEyeStandsBehindThePlayerAndHisAimStaysUnderTheCrosshair) {
  Turn(0, 30);
  const ViewEye eye = desktop::ChooseEye();
  ASSERT_EQ(eye.mode, ViewEye::Mode::kBehindPlayer);
  const Transform& t = look->transform();
  const Vector3 offset = eye.eye - Head();
  EXPECT_NEAR(glm::dot(offset, t.forward()), -desktop::kEyeBack, 1e-3f) << "behind him";
  EXPECT_NEAR(glm::dot(offset, t.right()), desktop::kEyeRight, 1e-3f) << "over his right shoulder";
  EXPECT_GT(offset.y, 0.0f) << "a little above his head";
  EXPECT_TRUE(eye.figure);
  look->GetComponent<Camera>()->SetFieldOfView(30.0f);
  EXPECT_GT(glm::distance(desktop::ChooseEye().eye, Head()), glm::length(offset) * 1.5f)
      << "a zoomed look pulls the eye back, so his figure does not fill the view";
  look->GetComponent<Camera>()->SetFieldOfView(60.0f);

  const desktop::World world = desktop::BuildWorld();
  ASSERT_EQ(world.cameras.size(), 2u) << "the first-person gun's camera draws nothing";
  const desktop::CameraPass& main = world.cameras[1];
  EXPECT_EQ(main.eye, eye.eye);
  EXPECT_EQ(world.cameras[0].view, main.view) << "the far scenery moves with the eye";
  // The aim line crosses the centre at a fight's distance and stays near it nearer and further.
  for (float distance : {10.0f, desktop::kAimDistance, 120.0f}) {
    const Vector2 at = Pixel(main, Head() + t.forward() * distance);
    EXPECT_LT(glm::length(at), distance == desktop::kAimDistance ? 0.5f : 20.0f)
        << "the aim point " << distance << " m ahead is " << glm::length(at) << " px off centre";
  }
  EXPECT_GT(FigureShapes(world), 0) << "his head and hands";
  // His gun is carried from before his eyes into his figure's hands, nearer his body.
  const Vector3 firstPerson = gun->transform().position();
  bool found = false;
  for (const auto& b : main.batches) {
    for (const auto& i : b.instances) {
      const float length = glm::length(Vector3(i.model[2]));
      if (b.shape == desktop::Shape::kCube && length > 0.59f && length < 0.61f) {
        const Vector3 held(i.model[3]);
        EXPECT_LT(glm::distance(held, Head()), glm::distance(firstPerson, Head()));
        found = true;
      }
    }
  }
  EXPECT_TRUE(found) << "the gun is drawn";
  // Aiming, the look brings the gun to its sights and hides it to sight past it; the figure
  // still holds it at his side.
  holder->transform().SetLocalPosition({0.0f, -0.18f, 0.45f});
  gun->GetComponent<MeshRenderer>()->SetEnabled(false);
  look->GetComponent<Camera>()->SetFieldOfView(45.0f);
  const ViewEye aim = desktop::ChooseEye();
  ASSERT_TRUE(aim.aim);
  const desktop::World aiming = desktop::BuildWorld();
  int guns = 0;
  for (const auto& b : aiming.cameras[1].batches) {
    for (const auto& i : b.instances) {
      const float length = glm::length(Vector3(i.model[2]));
      if (b.shape != desktop::Shape::kCube || length < 0.59f || length > 0.61f) continue;
      ++guns;
      const Vector3 held = glm::inverse(aim.lookFrame) * Vector4(Vector3(i.model[3]), 1.0f);
      EXPECT_GT(held.x, 0.3f) << "at his right side, outside his shoulders, not before his face";
    }
  }
  EXPECT_EQ(guns, 1) << "the gun hidden from the look is in his hands";
}

TEST_F(ViewEyeTest, WhatTheAimWouldHitLiesUnderTheCrosshairNearOrFar) {
  Turn(0, 0);
  const Transform& t = look->transform();
  GameObject* target = Solid("Bot", Head() + t.forward() * 4.0f, {0.6f, 0.6f, 0.2f});
  for (float distance : {3.0f, 6.0f, 45.0f}) {
    target->transform().SetPosition(Head() + t.forward() * distance);
    Step();
    const desktop::World world = desktop::BuildWorld();
    ASSERT_EQ(world.cameras.size(), 2u);
    // The face the aim line meets, 0.1 m before the box's centre.
    const Vector2 at = Pixel(world.cameras[1], Head() + t.forward() * (distance - 0.1f));
    EXPECT_LT(glm::length(at), 1.0f) << "a target " << distance << " m ahead shows "
                                     << glm::length(at) << " px off the crosshair";
  }
}

TEST_F(ViewEyeTest, TheEyeIsNeverInsideAWallOrUnderTheGround) {
  struct Case {
    const char* what;
    float pitch;       // degrees, positive looks down
    float wallBehind;  // metres behind the head to the wall's face; 0 for no wall
    bool figure;       // the figure still shows
  };
  const Case cases[] = {
      {"a wall 1.5 m behind", 0.0f, 1.5f, true},
      {"a wall close behind his head", 0.0f, 0.5f, false},
      {"looking steeply up over flat ground", -80.0f, 0.0f, true},
      {"looking up with a wall behind", -45.0f, 1.2f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* wall = nullptr;
    if (c.wallBehind > 0.0f) wall = Solid("Wall", {0, 2, -c.wallBehind - 0.1f}, {10, 4, 0.2f});
    Step();  // the new wall joins the physics world
    Turn(c.pitch, 0);
    const ViewEye eye = desktop::ChooseEye();
    ASSERT_EQ(eye.mode, ViewEye::Mode::kBehindPlayer);
    EXPECT_GE(eye.eye.y, desktop::kEyeClearance - 0.01f) << "above the ground";
    if (wall) {
      EXPECT_GE(eye.eye.z, -c.wallBehind + desktop::kEyeClearance - 0.01f) << "before the wall";
    }
    EXPECT_LT(eye.eye.z, Head().z) << "still behind him";
    EXPECT_EQ(eye.figure, c.figure);
    EXPECT_EQ(FigureShapes(desktop::BuildWorld()) > 0, c.figure);
    if (wall) {
      Destroy(wall);
      Step();
    }
  }
}

TEST_F(ViewEyeTest, TheScopeViewIsTheGamesFirstPersonViewWithoutHisFigure) {
  GameObject* hud = Make("Hud");
  hud->SetActive(false);  // the interface's own start is not needed
  auto* ui = hud->AddComponent<battle::UIcontrol>();
  ui->Sniperscope = Make("Sniperscope")->AddComponent<Image>();
  battle::UIcontrol::Obj = ui;
  for (bool scoped : {false, true}) {
    SCOPED_TRACE(scoped ? "the scope is up" : "the scope is down");
    ui->Sniperscope->SetEnabled(scoped);
    const desktop::World world = desktop::BuildWorld();
    const Vector3 eye = world.cameras.size() > 1 ? world.cameras[1].eye : Vector3(0.0f);
    EXPECT_EQ(eye == Head(), scoped);
    EXPECT_EQ(world.cameras.size(), scoped ? 3u : 2u) << "the gun's own camera is the game's";
    EXPECT_EQ(FigureShapes(world) > 0, !scoped);
  }
}

TEST_F(ViewEyeTest, NothingIsDrawnForADestroyedPlayer) {
  Destroy(body);
  Step();
  EXPECT_EQ(desktop::ChooseEye().mode, ViewEye::Mode::kGame);
  const desktop::World world = desktop::BuildWorld();
  EXPECT_EQ(FigureShapes(world), 0);
  for (const auto& pass : world.cameras) EXPECT_EQ(pass.instanceCount, 0);
}

// The helicopter over the map with the skydiver waiting in it, seen by the game from behind.
class CabinEyeTest : public TestWorld {
 protected:
  GameObject* chopper = nullptr;
  GameObject* camera = nullptr;
  player::Playerflycontroller* sky = nullptr;

  void SetUp() override {
    ViewSize::Reset();
    RenderSettings::Reset();
    chopper = Make("Chopper");
    chopper->transform().SetPosition({0, 400, 0});
    chopper->AddComponent<MeshRenderer>()->SetShape(PrimitiveType::kCapsule, {3, 3, 12});
    camera = Make("Skydivecamera", &chopper->transform());
    camera->transform().SetLocalPosition({0, 0.5f, -14});
    camera->AddComponent<Camera>();
    GameObject* diver = Make("Skydiver", &chopper->transform());
    sky = diver->AddComponent<player::Playerflycontroller>();
    sky->Chopper = chopper;
    sky->Camerobj = camera;
    Step();
  }
  int Cubes() const {
    int n = 0;
    for (const auto& pass : desktop::BuildWorld().cameras) {
      for (const auto& b : pass.batches) {
        if (b.shape == desktop::Shape::kCube) n += static_cast<int>(b.instances.size());
      }
    }
    return n;
  }
};

TEST_F(CabinEyeTest, TheCountdownOpensInsideTheCabinThenTheGamesViewFromOutsideTakesOver) {
  sky->temptimercont = desktop::kCabinViewFrom;
  const ViewEye inside = desktop::ChooseEye();
  ASSERT_EQ(inside.mode, ViewEye::Mode::kCabin);
  // Within the hull's ellipsoid (2.8 x 2.6 x 7 m about 1 m forward of its middle).
  const Vector3 local = inside.eye - chopper->transform().position() - Vector3(0, 0, 1);
  EXPECT_LT(glm::length(local / Vector3(1.4f, 1.3f, 3.5f)), 1.0f) << "the eye is in the cabin";
  EXPECT_GT(inside.frame[2].x, 0.5f) << "facing the door on the right";
  EXPECT_LT(inside.frame[2].y, 0.0f) << "and down past its sill";
  const desktop::World world = desktop::BuildWorld();
  ASSERT_EQ(world.cameras.size(), 1u);
  EXPECT_EQ(world.cameras[0].eye, inside.eye);
  const int withCabin = Cubes();

  sky->temptimercont = desktop::kCabinViewFrom - 1;
  EXPECT_EQ(desktop::ChooseEye().mode, ViewEye::Mode::kGame);
  EXPECT_EQ(desktop::BuildWorld().cameras[0].eye, camera->transform().position());
  EXPECT_LT(Cubes(), withCabin) << "the cabin's inside is drawn only for the eye in it";

  sky->temptimercont = desktop::kCabinViewFrom;
  sky->IsJumped = true;
  EXPECT_NE(desktop::ChooseEye().mode, ViewEye::Mode::kCabin) << "after the jump";
}

// Whether the segment from `from` to `to` passes through the unit shape `model` puts in the world
// (taken as its box: the unit cube's, which holds the sphere and the cylinder too).
bool Crosses(const Matrix4& model, const Vector3& from, const Vector3& to) {
  const Matrix4 toLocal = glm::inverse(model);
  const Vector3 p(toLocal * Vector4(from, 1.0f)), d(toLocal * Vector4(to - from, 0.0f));
  float enter = 0.0f, leave = 1.0f;
  for (int axis = 0; axis < 3; ++axis) {
    if (std::fabs(d[axis]) < 1e-9f) {
      if (std::fabs(p[axis]) > 0.5f) return false;
      continue;
    }
    float a = (-0.5f - p[axis]) / d[axis], b = (0.5f - p[axis]) / d[axis];
    if (a > b) std::swap(a, b);
    enter = std::max(enter, a);
    leave = std::min(leave, b);
  }
  return enter <= leave;
}

TEST_F(CabinEyeTest, FromTheCabinTheWholeOpenDoorIsInViewWithNothingInsideBeforeIt) {
  sky->temptimercont = desktop::kCabinViewFrom;
  const desktop::World world = desktop::BuildWorld();
  ASSERT_EQ(world.cameras.size(), 1u);
  const desktop::CameraPass& pass = world.cameras[0];
  const Matrix4 frame = chopper->transform().localToWorldMatrix();
  const desktop::CabinDoor door = desktop::CabinDoorway();
  // Each corner of the opening inside the view, short of its edges: the frame shows round it.
  for (float y : {door.low.y, door.high.y}) {
    for (float z : {door.low.z, door.high.z}) {
      SCOPED_TRACE(testing::Message() << "the door's corner at height " << y << ", " << z);
      const Vector4 clip = pass.projection * pass.view * frame * Vector4(door.low.x, y, z, 1);
      ASSERT_GT(clip.w, 0.0f) << "before the eye";
      EXPECT_LT(std::fabs(clip.x / clip.w), 0.95f);
      EXPECT_LT(std::fabs(clip.y / clip.w), 0.95f);
    }
  }
  // Through the opening the view goes down to the ground, past no wall, seat or squad mate.
  const int across = 4;
  for (int i = 0; i <= across; ++i) {
    for (int j = 0; j <= across; ++j) {
      const float u = (0.1f + 0.8f * static_cast<float>(i) / across);
      const float v = (0.1f + 0.8f * static_cast<float>(j) / across);
      const Vector3 local{door.low.x + 0.1f, door.low.y + (door.high.y - door.low.y) * v,
                          door.low.z + (door.high.z - door.low.z) * u};
      const Vector3 through(frame * Vector4(local, 1.0f));
      for (const auto& batch : pass.batches) {
        for (const auto& instance : batch.instances) {
          const Vector3 eyeInside(glm::inverse(instance.model) * Vector4(pass.eye, 1.0f));
          if (glm::all(glm::lessThan(glm::abs(eyeInside), Vector3(0.5f)))) continue;  // the hull
          EXPECT_FALSE(Crosses(instance.model, pass.eye, through))
              << "a shape stands between the eye and the doorway at " << u << ", " << v;
        }
      }
    }
  }
  const Vector3 centre(frame * Vector4(door.low.x, 0.5f * (door.low.y + door.high.y),
                                       0.5f * (door.low.z + door.high.z), 1.0f));
  EXPECT_LT(centre.y, pass.eye.y) << "the look out of the door goes down";
}

// From the helicopter's 400 m the town lies a few hundred metres out round the point below it:
// the look out of the doorway's middle, and of its sill, comes down on the ground there rather
// than on fields a kilometre off.
TEST_F(CabinEyeTest, ThroughTheDoorTheEyeLooksDownOnTheGroundRoundThePointBelow) {
  sky->temptimercont = desktop::kCabinViewFrom;
  const desktop::World world = desktop::BuildWorld();
  ASSERT_EQ(world.cameras.size(), 1u);
  const Vector3 eye = world.cameras[0].eye;
  const Matrix4 frame = chopper->transform().localToWorldMatrix();
  const desktop::CabinDoor door = desktop::CabinDoorway();
  const Vector3 below{chopper->transform().position().x, 0.0f, chopper->transform().position().z};
  const struct {
    const char* where;
    float height;  // up the doorway, 0 its sill, 1 its top
    float within;  // metres from the point below
  } cases[] = {{"the sill", 0.0f, 400.0f}, {"the middle", 0.5f, 700.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    const Vector3 through(frame * Vector4(door.low.x, door.low.y + (door.high.y - door.low.y) * c.height,
                                          0.5f * (door.low.z + door.high.z), 1.0f));
    const Vector3 down = through - eye;
    ASSERT_LT(down.y, 0.0f);
    const Vector3 ground = eye + down * (eye.y / -down.y);
    EXPECT_LT(glm::distance(ground, below), c.within);
  }
}

TEST_F(CabinEyeTest, InTheFreeFallTheEyeKeepsTheGamesLineToTheJumperButStaysNearHim) {
  sky->IsJumped = true;
  GameObject* diver = sky->gameObject();
  diver->transform().SetParent(nullptr);
  camera->transform().SetParent(nullptr);
  diver->transform().SetPosition({0, 200, 0});
  struct Case {
    const char* what;
    int flycount;      // 0 free fall, 1 under the canopy
    Vector3 camera;    // where the game's camera trails
    float expected;    // metres from the eye to what it looks at; 0: the game's own view
  };
  const Case cases[] = {
      {"a fast fall leaves the camera far above", 0, {0, 240, -20}, desktop::kDiveEyeDistance},
      {"under the canopy the game's camera frames him", 1, {0, 230, -30}, 0.0f},
      {"the camera close enough", 0, {0, 203, -4}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sky->Flycount = c.flycount;
    camera->transform().SetPosition(c.camera);
    const ViewEye eye = desktop::ChooseEye();
    const desktop::World world = desktop::BuildWorld();
    ASSERT_EQ(world.cameras.size(), 1u);
    if (c.expected == 0.0f) {
      EXPECT_EQ(eye.mode, ViewEye::Mode::kGame);
      EXPECT_EQ(world.cameras[0].eye, c.camera);
      continue;
    }
    ASSERT_EQ(eye.mode, ViewEye::Mode::kAir);
    const Vector3 target = diver->transform().position();
    EXPECT_NEAR(glm::distance(eye.eye, target), c.expected, 1e-3f);
    EXPECT_GT(glm::dot(glm::normalize(eye.eye - target), glm::normalize(c.camera - target)), 0.999f)
        << "seen from where the game looks";
    const Vector4 clip = world.cameras[0].projection * world.cameras[0].view * Vector4(target, 1);
    EXPECT_NEAR(clip.x / clip.w, 0.0f, 1e-3f) << "in the middle of the view";
    EXPECT_NEAR(clip.y / clip.w, 0.0f, 1e-3f);
  }
  sky->Isreachedground = true;
  EXPECT_EQ(desktop::ChooseEye().mode, ViewEye::Mode::kGame) << "landed";
}

TEST_F(CabinEyeTest, NothingIsDrawnForADestroyedHelicopter) {
  sky->temptimercont = desktop::kCabinViewFrom;
  Destroy(chopper);
  Step();
  EXPECT_EQ(desktop::ChooseEye().mode, ViewEye::Mode::kGame);
  EXPECT_TRUE(desktop::BuildWorld().cameras.empty()) << "its camera went with it";
}

}  // namespace
