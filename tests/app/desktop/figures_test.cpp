#include "desktop/figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/anim/animator.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/render_state.h"
#include "platform/squadai/ai_gun.h"
#include "platform/squadai/ai_health.h"
#include "platform/squadai/ai_target.h"
#include "support/test_world.h"

namespace {

using namespace platform;
using desktop::Shape;
using testing_support::TestWorld;

// A soldier as the level builds one: a root with an animator and health, and three hit boxes.
class Figure : public TestWorld {
 protected:
  GameObject* root = nullptr;
  GameObject* hips = nullptr;
  GameObject* spine = nullptr;
  GameObject* head = nullptr;
  Animator* animator = nullptr;
  AIHealth* health = nullptr;

  void SetUp() override {
    ViewSize::Reset();
    RenderSettings::Reset();
    Make("Look")->AddComponent<Camera>()->transform()->SetPosition({0, 1, -6});
    root = Make("Character1");
    root->transform().SetPosition({2, 0, 0});
    animator = root->AddComponent<Animator>();
    health = root->AddComponent<AIHealth>();
    root->AddComponent<AITarget>()->teamNumber = 2;
    hips = Part("Hips", {0, 0.5f, 0}, {0.45f, 1.0f, 0.3f});
    spine = Part("Spine", {0, 1.25f, 0}, {0.5f, 0.55f, 0.3f});
    head = Part("NeckHead", {0, 1.68f, 0}, {0.3f, 0.3f, 0.3f});
    Step();
  }
  GameObject* Part(const std::string& name, Vector3 at, Vector3 size) {
    GameObject* part = Make(name, &root->transform());
    part->transform().SetLocalPosition(at);
    auto* r = part->AddComponent<MeshRenderer>();
    r->SetShape(PrimitiveType::kCube, size);
    r->material().color = {0.4f, 0.45f, 0.3f, 1};
    return part;
  }
  std::vector<desktop::FigureShape> ShapesOf(GameObject* part) {
    std::vector<desktop::FigureShape> out;
    desktop::AppendFigure(*part, out);
    return out;
  }
  static Vector3 At(const desktop::FigureShape& s) { return Vector3(s.model[3]); }
};

TEST_F(Figure, EachHitBoxCarriesItsPartOfTheFigureAndNoBoxOfItsOwn) {
  for (GameObject* part : {hips, spine, head}) EXPECT_TRUE(desktop::IsFigurePart(*part));
  EXPECT_FALSE(desktop::IsFigurePart(*root));
  const desktop::World world = desktop::BuildWorld();
  ASSERT_EQ(world.cameras.size(), 1u);
  int drawn = 0;
  for (const auto& batch : world.cameras[0].batches) {
    for (const auto& inst : batch.instances) {
      ++drawn;
      // No unit shape scaled to a whole hit box: the boxes themselves are not drawn.
      const Vector3 size(glm::length(Vector3(inst.model[0])), glm::length(Vector3(inst.model[1])),
                         glm::length(Vector3(inst.model[2])));
      EXPECT_GT(glm::distance(size, Vector3(0.45f, 1.0f, 0.3f)), 0.01f);
      EXPECT_LT(glm::distance(Vector3(inst.model[3]), Vector3(2, 1, 0)), 1.3f)
          << "every shape belongs to the soldier standing there";
    }
  }
  EXPECT_GE(drawn, 20) << "legs, boots, belt, torso, vest, arms, hands, head and helmet";
}

TEST_F(Figure, TheLegsFollowTheHipBoxWhenTheRagdollLiesDown) {
  health->health = 0.0f;
  hips->transform().SetPosition({2, 0.15f, 0.5f});
  hips->transform().SetEulerAngles({90, 0, 0});  // fallen flat, the legs along z
  const auto shapes = ShapesOf(hips);
  ASSERT_FALSE(shapes.empty());
  for (const auto& s : shapes) {
    if (s.color.a < 1.0f) continue;  // the shadow lies on the ground
    EXPECT_NEAR(At(s).y, 0.15f, 0.25f) << "lying legs stay low";
  }
  float furthest = 0.0f;
  for (const auto& s : shapes) furthest = std::max(furthest, std::fabs(At(s).z - 0.5f));
  EXPECT_GT(furthest, 0.4f) << "the boots reach along the fallen body";
}

float SlopedGround(float x, float z) { return 2.0f + 0.1f * x - 0.05f * z; }

// The shadow of a figure in the air lies on the ground straight below him, fainter the higher
// he is, and none is drawn from high up; the helicopter's the same.
TEST_F(Figure, AFigureOrHelicopterInTheAirCastsAShadowOnTheGroundBelowFadingWithHeight) {
  Destroy(health);  // a bot falling from the helicopter has no health yet
  Step();
  struct Case {
    float height;  // over the ground below
    bool shadow;
  };
  const Case cases[] = {{3.0f, true}, {30.0f, true}, {400.0f, false}};
  float lastAlpha = 1.0f;
  for (const Case& c : cases) {
    const Vector3 at{7.0f, 0.0f, -3.0f};
    const float floor = SlopedGround(at.x, at.z);
    hips->transform().SetPosition({at.x, floor + c.height, at.z});
    std::vector<desktop::FigureShape> shapes;
    desktop::AppendFigure(*hips, shapes, SlopedGround);
    const desktop::FigureShape* shadow = nullptr;
    for (const auto& s : shapes) {
      if (s.color.a < 1.0f) shadow = &s;
    }
    ASSERT_EQ(shadow != nullptr, c.shadow) << c.height;
    for (const auto& s : shapes) {
      EXPECT_EQ(s.blobShadow, &s == shadow) << "only the shadow gives way to a shadow map";
    }
    if (!shadow) continue;
    EXPECT_NEAR(At(*shadow).x, at.x, 0.01f);
    EXPECT_NEAR(At(*shadow).z, at.z, 0.01f);
    EXPECT_NEAR(At(*shadow).y, floor, 0.1f);
    EXPECT_LT(shadow->color.a, lastAlpha) << c.height;
    lastAlpha = shadow->color.a;
  }
  GameObject* chopper = Make("Chopper");
  chopper->AddComponent<MeshRenderer>()->SetShape(PrimitiveType::kCapsule, {3, 3, 12});
  chopper->transform().SetPosition({10.0f, SlopedGround(10.0f, 4.0f) + 20.0f, 4.0f});
  std::vector<desktop::FigureShape> shapes;
  desktop::AppendHelicopter(*chopper, {0.3f, 0.35f, 0.25f, 1}, shapes, SlopedGround);
  int onGround = 0;
  for (const auto& s : shapes) {
    if (s.color.a < 1.0f && std::fabs(At(s).y - SlopedGround(10.0f, 4.0f)) < 0.1f) {
      ++onGround;
      EXPECT_TRUE(s.blobShadow);
    }
  }
  EXPECT_EQ(onGround, 1);
}

// The renderer leaves out the blob shadows where the sun's shadow map casts real ones, so they
// come in batches of their own, apart from the figures' solid and see-through shapes.
TEST_F(Figure, BlobShadowsAreDrawnInABatchOfTheirOwn) {
  const desktop::World world = desktop::BuildWorld();
  ASSERT_EQ(world.cameras.size(), 1u);
  int blobs = 0, others = 0;
  for (const desktop::Batch& batch : world.cameras[0].batches) {
    for (const desktop::Instance& inst : batch.instances) {
      const bool dark = inst.color.a < 1.0f && inst.color.r == 0.0f;
      EXPECT_EQ(batch.blobShadow, dark) << "a blob shadow and a shape share a batch";
      (batch.blobShadow ? blobs : others) += 1;
    }
  }
  EXPECT_EQ(blobs, 1) << "one blob under the soldier standing on the ground";
  EXPECT_GT(others, 10);
}

TEST_F(Figure, PoseFollowsTheAnimatorsSpeedAndAim) {
  struct Case {
    const char* what;
    GameObject* part;
    std::function<void(Animator&)> set;
    int axis;  // the coordinate that must change
  };
  const Case cases[] = {
      {"walking swings the legs", hips, [](Animator& a) { a.SetFloat("Speed", 3.0f, 0, 0); }, 2},
      {"aiming raises the arms", spine, [](Animator& a) { a.SetBool("Aim", true); }, 1},
  };
  for (const Case& c : cases) {
    const auto before = ShapesOf(c.part);
    c.set(*animator);
    const auto after = ShapesOf(c.part);
    ASSERT_EQ(before.size(), after.size()) << c.what;
    float moved = 0.0f;
    for (size_t i = 0; i < before.size(); ++i) {
      moved = std::max(moved, std::fabs(At(after[i])[c.axis] - At(before[i])[c.axis]));
    }
    EXPECT_GT(moved, 0.05f) << c.what;
  }
}

TEST_F(Figure, TheSquadsWearDifferentColours) {
  auto helmet = [&] { return ShapesOf(head)[1].color; };
  const Color blue = helmet();
  root->GetComponent<AITarget>()->teamNumber = 1;
  const Color red = helmet();
  EXPECT_GT(blue.b, blue.r);
  EXPECT_GT(red.r, red.b);
}

TEST_F(Figure, NothingIsDrawnForADestroyedSoldier) {
  Destroy(root);
  Step();
  const desktop::World world = desktop::BuildWorld();
  ASSERT_EQ(world.cameras.size(), 1u);
  EXPECT_EQ(world.cameras[0].instanceCount, 0);
}

}  // namespace

namespace {

class Canopy : public testing_support::TestWorld {};

TEST_F(Canopy, AFoldedCanopyShowsNothingAndAnOpenOneItsCellsAndLinesOverTheJumper) {
  using namespace platform;
  GameObject* diver = CreateGameObject("Skydiver");
  diver->transform().SetPosition({0, 100, 0});
  GameObject* chute = CreateGameObject("Parachute", &diver->transform());
  chute->transform().SetLocalPosition({0, 4, 0});
  chute->transform().SetLocalScale(Vector3(0.0f));
  ASSERT_TRUE(desktop::IsCanopy(*chute));
  std::vector<desktop::FigureShape> shapes;
  desktop::AppendCanopy(*chute, {6, 1.2f, 5}, {0.3f, 0.5f, 0.2f, 1}, shapes);
  EXPECT_TRUE(shapes.empty()) << "still folded";

  chute->transform().SetLocalScale(Vector3(1.0f));
  desktop::AppendCanopy(*chute, {6, 1.2f, 5}, {0.3f, 0.5f, 0.2f, 1}, shapes);
  ASSERT_GT(shapes.size(), 7u);
  float lowest = 1e9f, widest = 0.0f;
  for (const auto& s : shapes) {
    lowest = std::min(lowest, s.model[3].y);
    widest = std::max(widest, std::fabs(s.model[3].x));
  }
  EXPECT_GT(lowest, 100.0f) << "the risers end at the shoulders, above the diver's centre";
  EXPECT_LT(lowest, 101.5f);
  EXPECT_NEAR(widest, 2.6f, 0.5f) << "the wing tips span the canopy's width";
}
}  // namespace

namespace {

class Effects : public testing_support::TestWorld {};

TEST_F(Effects, BulletsTrailTracersFlashesAreStarsAndBlastsHaveSmokeAndDebris) {
  using namespace platform;
  GameObject* bullet = CreateGameObject("Botbullet");
  bullet->AddComponent<AIBullet>();
  GameObject* flash = CreateGameObject("Muzzleflash");
  GameObject* blast = CreateGameObject("Grenadeexplosion");
  blast->SetTag("Explosion");
  GameObject* crate = CreateGameObject("Crate");
  struct Case {
    GameObject* go;
    bool effect;
    size_t atLeast;
    float longest;  // metres: the longest side among the shapes
  };
  const Case cases[] = {{bullet, true, 1, 3.0f}, {flash, true, 4, 0.4f}, {blast, true, 10, 1.3f},
                        {crate, false, 0, 0.0f}};
  for (const Case& c : cases) {
    std::vector<desktop::FigureShape> shapes;
    EXPECT_EQ(desktop::AppendEffect(*c.go, {0.2f, 0.2f, 0.3f}, {1, 0.5f, 0.1f, 0.8f}, shapes), c.effect)
        << c.go->name();
    EXPECT_GE(shapes.size(), c.atLeast) << c.go->name();
    float longest = 0.0f;
    for (const auto& s : shapes) {
      for (int axis = 0; axis < 3; ++axis) longest = std::max(longest, glm::length(glm::vec3(s.model[axis])));
    }
    if (c.effect) {
      EXPECT_GE(longest, c.longest * 0.99f) << c.go->name();
    }
  }
}

// A hit seen where the game placed it: every shape of it lies near the point struck, and the
// puff and the sparks rise off the surface (along its normal), not into it.
TEST_F(Effects, HitsShowPuffsSparksBloodAndMarksWhereTheyStruckAndOutOfTheSurface) {
  using namespace platform;
  struct Case {
    const char* name;
    Quaternion turn;  // how the game turns it: the normal along +z for a bot's shot, +y else
    size_t atLeast;
  };
  const Vector3 wallNormal{1, 0, 0};
  const Case cases[] = {
      {"Bullethit", quat::LookRotation(wallNormal), 5},
      {"Impactdust", quat::FromToRotation(vec3::kUp, wallNormal), 5},
      {"Armourhit", quat::LookRotation(wallNormal), 6},
      {"Blood", quat::FromToRotation(vec3::kUp, wallNormal), 3},
      {"Bullethole", quat::FromToRotation(vec3::kUp, wallNormal), 1},
  };
  const Vector3 struck{4, 1.5f, -2};
  for (const Case& c : cases) {
    GameObject* go = CreateGameObject(c.name);
    go->transform().SetPositionAndRotation(struck, c.turn);
    std::vector<desktop::FigureShape> shapes;
    ASSERT_TRUE(desktop::AppendEffect(*go, Vector3(0.2f), {0.6f, 0.55f, 0.5f, 0.7f}, shapes))
        << c.name;
    EXPECT_GE(shapes.size(), c.atLeast) << c.name;
    float outward = 0.0f;
    for (const auto& s : shapes) {
      const glm::vec3 centre(s.model[3]);
      EXPECT_LT(glm::distance(centre, glm::vec3(struck)), 0.8f) << c.name;
      EXPECT_GE(glm::dot(centre - glm::vec3(struck), glm::vec3(wallNormal)), -0.01f) << c.name;
      outward = std::max(outward, glm::dot(centre - glm::vec3(struck), glm::vec3(wallNormal)));
    }
    EXPECT_GT(outward, 0.0f) << c.name;
    Destroy(go);
  }
}

TEST_F(Effects, SpentCasesAndTheFinalBulletShowAsBrassLargerThanTheirBoxes) {
  using namespace platform;
  for (const char* name : {"Shell", "Finalbulletmodel"}) {
    GameObject* go = CreateGameObject(name);
    std::vector<desktop::FigureShape> shapes;
    ASSERT_TRUE(desktop::AppendEffect(*go, {0.01f, 0.03f, 0.01f}, {0.8f, 0.65f, 0.2f, 1}, shapes))
        << name;
    float widest = 0.0f;
    bool brass = false;
    for (const auto& s : shapes) {
      widest = std::max(widest, glm::length(glm::vec3(s.model[0])));
      brass = brass || (s.color.r > 0.8f && s.color.g > 0.6f && s.color.b < 0.3f);
    }
    EXPECT_GE(widest, 0.03f) << name;
    EXPECT_TRUE(brass) << name;
  }
}

class Street : public testing_support::TestWorld {};

// The lamp the light shows is the one lit: brighter than the other two, in its own colour.
TEST_F(Street, ATrafficLightLightsTheLampOfTheColourItShows) {
  using namespace platform;
  struct Case {
    Color shown;
    int lit;  // 0 red (top), 1 amber, 2 green (bottom)
  };
  const Case cases[] = {
      {{1.0f, 0.0f, 0.0f, 0.9f}, 0}, {{1.0f, 0.5f, 0.0f, 0.9f}, 1}, {{0.0f, 1.0f, 0.0f, 0.9f}, 2}};
  GameObject* lamp = CreateGameObject("RingEastbound_Lamp");
  lamp->transform().SetPosition({0, 3.5f, 0});
  for (const Case& c : cases) {
    std::vector<desktop::FigureShape> shapes;
    ASSERT_TRUE(desktop::AppendStreet(*lamp, Vector3(0.6f), c.shown, shapes));
    // The lamps are the balls, top to bottom; the brightest of them is the one lit.
    std::vector<const desktop::FigureShape*> balls;
    for (const auto& s : shapes) {
      if (s.shape == Shape::kBall) balls.push_back(&s);
    }
    ASSERT_GE(balls.size(), 3u);
    std::stable_sort(balls.begin(), balls.end(),
                     [](auto* a, auto* b) { return a->model[3].y > b->model[3].y; });
    int brightest = -1;
    float best = -1.0f;
    for (size_t k = 0; k < balls.size(); ++k) {
      const float light = balls[k]->color.r + balls[k]->color.g + balls[k]->color.b;
      if (light > best + 1e-3f) {
        best = light;
        brightest = static_cast<int>(k) / static_cast<int>(balls.size() / 3);
      }
    }
    EXPECT_EQ(brightest, c.lit) << c.shown.r << "," << c.shown.g;
  }
}

// Cars and vans show glass and four wheels on the road; the town's people stand as figures.
TEST_F(Street, CarsAndVansHaveWindowsAndWheelsOnTheRoadAndPeopleAreFigures) {
  using namespace platform;
  struct Case {
    const char* name;
    Vector3 size;
    size_t wheels;
  };
  const Case cases[] = {{"RealShell", {1.9f, 1.3f, 4.2f}, 4},
                        {"RealShell", {2.1f, 1.9f, 5.0f}, 4},
                        {"MissionCar", {2.0f, 1.4f, 4.2f}, 4}};
  for (const Case& c : cases) {
    GameObject* body = CreateGameObject("Real");
    GameObject* shell = CreateGameObject(c.name, &body->transform());
    const float centre = c.name == std::string("MissionCar") ? 0.75f : c.size.y * 0.5f + 0.3f;
    shell->transform().SetLocalPosition({0, centre, 0});
    std::vector<desktop::FigureShape> shapes;
    ASSERT_TRUE(desktop::AppendStreet(*shell, c.size, {0.8f, 0.15f, 0.1f, 1}, shapes)) << c.name;
    size_t wheels = 0, glass = 0;
    for (const auto& s : shapes) {
      const bool tyre = s.shape == Shape::kCylinder && s.color.r < 0.1f;
      if (tyre) {
        ++wheels;
        EXPECT_NEAR(s.model[3].y, 0.35f, 0.02f) << c.name;  // standing on the road
      }
      if (s.color.b > s.color.r && s.color.b < 0.4f) ++glass;
    }
    EXPECT_EQ(wheels, c.wheels) << c.name << " " << c.size.y;
    EXPECT_GE(glass, 1u) << c.name;
    Destroy(body);
  }
  GameObject* person = CreateGameObject("Pedestrian_1");
  person->AddComponent<MeshRenderer>()->SetShape(PrimitiveType::kCapsule, {0.6f, 1.8f, 0.6f});
  std::vector<desktop::FigureShape> shapes;
  ASSERT_TRUE(desktop::AppendStreet(*person, {0.6f, 1.8f, 0.6f}, {0.8f, 0.7f, 0.5f, 1}, shapes));
  EXPECT_GE(shapes.size(), 10u);
  // A mission's marker is a ring one can see through, not a solid disc hiding the street.
  GameObject* marker = CreateGameObject("Mission_DriveToPlace");
  shapes.clear();
  ASSERT_TRUE(desktop::AppendStreet(*marker, {2.4f, 0.05f, 2.4f}, {0.2f, 0.6f, 1.0f, 1}, shapes));
  for (const auto& s : shapes) {
    EXPECT_TRUE(s.color.a < 0.5f || glm::length(glm::vec3(s.model[3])) > 1.0f);
  }
  GameObject* crate = CreateGameObject("Crate_1");
  shapes.clear();
  EXPECT_FALSE(desktop::AppendStreet(*crate, Vector3(1.0f), {0.5f, 0.4f, 0.2f, 1}, shapes));
}

}  // namespace
