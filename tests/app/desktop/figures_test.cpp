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
#include "platform/squadai/hit_box.h"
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

// A ragdoll's boxes tumble on their own: the hip box come to rest end for end still hangs the
// legs away from the chest, and the head's helmet stays on the side away from it.
TEST_F(Figure, ATumbledRagdollKeepsItsLegsAndHeadOnTheRightSideOfTheChest) {
  health->health = 0.0f;
  spine->transform().SetPosition({2, 0.15f, 0});
  spine->transform().SetEulerAngles({-90, 0, 0});     // lying, the chest's top towards -z
  hips->transform().SetPosition({2, 0.15f, 0.75f});
  hips->transform().SetEulerAngles({90, 0, 0});       // its top end away from the chest
  head->transform().SetPosition({2, 0.15f, -0.45f});
  head->transform().SetEulerAngles({180, 0, 0});      // upside down
  Step();
  int boots = 0;
  for (const auto& s : ShapesOf(hips)) {
    if (s.color.r > 0.15f || s.color.a < 1.0f) continue;  // the boots' dark leather
    ++boots;
    EXPECT_GT(At(s).z, 1.0f) << "the boots lie beyond the hips, away from the chest";
  }
  EXPECT_EQ(boots, 2);
  const auto headShapes = ShapesOf(head);
  EXPECT_LT(At(headShapes[1]).z, -0.46f) << "the helmet on the far side from the chest";
}

// The player's diver is one capsule the game moves; the figure in it stands in the helicopter
// with empty hands, lies belly down once the game says he flies, dives head down when it leans
// him down, and hangs under his open canopy with his hands up on the toggles.
TEST_F(Figure, ThePlayersDiverStandsThenSpreadsDivesAndHangsUnderHisCanopy) {
  GameObject* diver = Make("Skydiver");
  diver->transform().SetPosition({20, 300, 0});
  auto* anim = diver->AddComponent<Animator>();
  GameObject* model = Make("Skydivermodel", &diver->transform());
  model->AddComponent<MeshRenderer>()->SetShape(PrimitiveType::kCapsule, {0.8f, 1.8f, 0.8f});
  GameObject* chute = Make("Parachute", &diver->transform());
  chute->transform().SetLocalScale(Vector3(0.0f));
  ASSERT_TRUE(desktop::IsFigurePart(*model));
  struct Look {
    Vector3 head{0.0f};
    std::vector<Vector3> hands;
  };
  auto look = [&] {
    Step();
    Look l;
    for (const auto& s : ShapesOf(model)) {
      if (s.shape != Shape::kBall || s.color.r != 0.8f) continue;  // skin
      const Vector3 at = At(s) - diver->transform().position();
      if (glm::length(Vector3(s.model[0])) > 0.15f) l.head = at;
      else l.hands.push_back(at);
    }
    return l;
  };
  const Look standing = look();
  EXPECT_GT(standing.head.y, 0.6f);
  ASSERT_EQ(standing.hands.size(), 2u);
  for (const Vector3& h : standing.hands) EXPECT_LT(h.y, 0.0f) << "empty hands hang by the hips";
  anim->SetBool("Fly", true);
  const Look flying = look();
  EXPECT_LT(std::fabs(flying.head.y), 0.3f) << "lying flat on the air";
  EXPECT_GT(flying.head.z, 0.5f) << "head first along his heading";
  anim->SetBool("Fly", false);
  anim->SetBool("Downlean", true);
  EXPECT_LT(look().head.y, -0.3f) << "head down";
  anim->SetBool("Downlean", false);
  chute->transform().SetLocalScale(Vector3(1.0f));
  const Look hanging = look();
  EXPECT_GT(hanging.head.y, 0.6f);
  for (const Vector3& h : hanging.hands) EXPECT_GT(h.y, hanging.head.y - 0.1f) << "hands up on the toggles";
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
    Step();  // the figure reads the game's state once a frame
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
  ASSERT_GT(desktop::BuildWorld().cameras[0].instanceCount, 0);  // posed and kept for the frame
  Destroy(root);
  Step();
  const desktop::World world = desktop::BuildWorld();
  ASSERT_EQ(world.cameras.size(), 1u);
  EXPECT_EQ(world.cameras[0].instanceCount, 0);
}

// The game's states of a soldier, set the way the game sets them, and what each does to his
// figure; the head never leaves the head's hit box while he lives.
TEST_F(Figure, TheGamesAnimationStateDrivesThePoseAndTheHeadStaysInItsHitBox) {
  auto* box = head->AddComponent<HitBox>();
  // The shapes of each part: [0] of the hips is the belt, [0] of the head the head itself, [0]
  // of the gun its receiver.
  GameObject* gun = Make("Gun", &root->transform());
  gun->transform().SetLocalPosition({0.22f, 1.35f, 0.3f});
  gun->AddComponent<AIGun>()->SetEnabled(false);
  gun->AddComponent<MeshRenderer>()->SetShape(PrimitiveType::kCube, {0.08f, 0.12f, 0.7f});
  ASSERT_TRUE(desktop::IsFigurePart(*gun));
  Step();
  const Vector3 headRest = At(ShapesOf(head)[0]);
  const Vector3 gunRest = At(ShapesOf(gun)[0]);
  const float beltRest = At(ShapesOf(hips)[0]).y;
  struct Case {
    const char* what;
    std::function<void()> set;
    int frames;
    std::function<void(const Vector3& head, const Vector3& gun, float belt)> check;
  };
  const Case cases[] = {
      {"aiming raises the gun to the eye", [&] { animator->SetBool("Aim", true); }, 1,
       [&](const Vector3&, const Vector3& g, float) {
         EXPECT_GT(g.y, gunRest.y + 0.25f);
         EXPECT_NEAR(g.y, headRest.y, 0.25f);
       }},
      {"a shot kicks the gun back towards him", [&] { animator->SetTrigger("Shoot"); }, 1,
       [&](const Vector3&, const Vector3& g, float) { EXPECT_LT(g.z, gunRest.z - 0.04f); }},
      {"a hit throws the head back", [&] { health->OnHitBoxDamage(*box, {10.0f, 0, {0, 0, 1}}); }, 8,
       [&](const Vector3& h, const Vector3&, float) { EXPECT_LT(h.z, headRest.z - 0.05f); }},
      {"running bobs the hips and leans him in", [&] { animator->SetFloat("Speed", 6.0f); }, 7,
       [&](const Vector3& h, const Vector3&, float belt) {
         EXPECT_GT(h.z, headRest.z + 0.04f);
         EXPECT_LT(belt, beltRest + 0.01f);
       }},
  };
  for (const Case& c : cases) {
    // Back to standing still, then the state.
    animator->Rebind();
    animator->ClearTriggerHistory();
    Step(30);
    c.set();
    Step(c.frames);
    const Vector3 h = At(ShapesOf(head)[0]);
    c.check(h, At(ShapesOf(gun)[0]), At(ShapesOf(hips)[0]).y);
    EXPECT_LT(glm::distance(h, head->transform().position()), 0.15f)
        << c.what << ": the head stays in its hit box";
    SCOPED_TRACE(c.what);
  }
}

// Killed with a death clip picked, the soldier falls in that clip's way about where he stood
// and lies there, each clip facing another way; without one he is a ragdoll (another test).
TEST_F(Figure, EachDeathClipFallsItsOwnWayAndEndsLying) {
  auto* box = hips->AddComponent<HitBox>();
  struct Case {
    int clip;
    Vector3 headWay;  // where the head ends, from the soles, roughly
  };
  const Case cases[] = {{1, {0, 0, -1}}, {2, {0, 0, 1}}, {3, {1, 0, 0}}, {4, {-0.5f, 0, 0.87f}}};
  std::vector<Vector3> ends;
  for (const Case& c : cases) {
    health->health = 50.0f;
    health->Isdead = false;
    health->SetEnabled(true);
    animator->Rebind();
    health->deathAnimated = true;
    animator->SetTrigger("Dead" + std::to_string(c.clip));
    health->OnHitBoxDamage(*box, {100.0f, 0, {0, 0, 1}});
    Step();
    const Vector3 falling = At(ShapesOf(head)[0]) - root->transform().position();
    EXPECT_GT(falling.y, 1.3f) << "Dead" << c.clip << " starts from standing";
    Step(60);
    const Vector3 lying = At(ShapesOf(head)[0]) - root->transform().position();
    EXPECT_LT(lying.y, 0.4f) << "Dead" << c.clip << " ends lying";
    const Vector3 way = glm::normalize(Vector3(lying.x, 0.0f, lying.z));
    EXPECT_GT(glm::dot(way, c.headWay), 0.9f) << "Dead" << c.clip;
    for (const Vector3& other : ends) EXPECT_LT(glm::dot(way, other), 0.9f) << "Dead" << c.clip;
    ends.push_back(way);
    for (const auto& s : ShapesOf(spine)) {
      if (s.color.a == 1.0f) {
        EXPECT_GT(At(s).y, -0.1f) << "Dead" << c.clip << " stays above the ground";
      }
    }
  }
}

}  // namespace

namespace {

// The poses themselves, state by state.
using desktop::FigurePose;
using desktop::FigureState;

Vector3 Point(const FigurePose& p, const Matrix4& frame, Vector3 at = Vector3(0.0f)) {
  return Vector3(p.body * frame * Vector4(at, 1.0f));
}

TEST(FigurePose, EachClipShowsWhatItIsFor) {
  const FigureState standing;
  const FigurePose rest = desktop::PoseFigure(standing);
  const float shoulders = Point(rest, rest.chest, {0, 0.2f, 0}).y;
  struct Case {
    const char* what;
    std::function<void(FigureState&)> set;
    std::function<void(const FigurePose&)> check;
  };
  const Case cases[] = {
      {"standing, both hands are on the gun", [](FigureState&) {},
       [](const FigurePose& p) {
         EXPECT_LT(glm::distance(p.hand[1], Point(p, p.gun, {0, -0.03f, 0})), 0.03f);
         EXPECT_LT(glm::distance(p.hand[0], Point(p, p.gun, {0, -0.03f, 0.26f})), 0.03f);
         EXPECT_NEAR(p.foot[0].y, 0.0f, 0.01f) << "the soles on the ground";
       }},
      {"crouching lowers the hips, the soles still on the ground",
       [](FigureState& s) { s.crouch = true; },
       [&](const FigurePose& p) {
         EXPECT_LT(p.pelvis[3].y, rest.pelvis[3].y - 0.25f);
         EXPECT_NEAR(p.foot[0].y, 0.0f, 0.01f);
         EXPECT_NEAR(p.foot[1].y, 0.0f, 0.01f);
       }},
      {"reloading takes the free hand to the clip and the gun lowered and rolled",
       [](FigureState& s) { s.reload = 0.1f; },
       [&](const FigurePose& p) {
         EXPECT_LT(glm::distance(p.hand[0], Point(p, p.gun, {0, -0.1f, 0.12f})), 0.1f);
         EXPECT_GT(std::fabs(Vector3(p.gun[0]).y), 0.3f) << "rolled over";
         const auto drop = [](const FigurePose& q) {
           return Vector3(q.gun * Vector4(0, 0, 0.6f, 1)).y - q.gun[3].y;
         };
         EXPECT_LT(drop(p), drop(rest) - 0.05f) << "the muzzle lowered";
       }},
      {"mid-reload the clip is pulled out below the gun", [](FigureState& s) { s.reload = 0.5f; },
       [](const FigurePose& p) {
         EXPECT_LT(p.hand[0].y, Point(p, p.gun, {0, -0.1f, 0.12f}).y - 0.1f);
       }},
      {"breathing moves the chest", [](FigureState& s) { s.clock = 0.9f; },
       [&](const FigurePose& p) {
         EXPECT_GT(glm::distance(Vector3(p.head[3]), Vector3(rest.head[3])), 0.005f);
       }},
      {"belly to the wind in the dive, limbs spread", [](FigureState& s) { s.mode = FigureState::Mode::kDive; },
       [](const FigurePose& p) {
         EXPECT_LT(Vector3(p.body * p.chest[2]).y, -0.8f) << "the chest faces the ground";
         EXPECT_GT(std::fabs(p.hand[1].x - p.hand[0].x), 0.9f);
         EXPECT_GT(std::fabs(p.foot[1].x - p.foot[0].x), 0.4f);
       }},
      {"head down the head is below the hips",
       [](FigureState& s) { s.mode = FigureState::Mode::kDive; s.headDown = true; },
       [](const FigurePose& p) { EXPECT_LT(Point(p, p.head).y, Point(p, p.pelvis).y - 0.4f); }},
      {"turning right in the dive banks him and dips the right arm",
       [](FigureState& s) { s.mode = FigureState::Mode::kDive; s.bank = 1.0f; },
       [](const FigurePose& p) {
         EXPECT_LT(Vector3(p.body * p.chest[0]).y, -0.3f) << "rolled to the right";
       }},
      {"under the canopy the hands are up on the toggles",
       [](FigureState& s) { s.mode = FigureState::Mode::kCanopy; },
       [&](const FigurePose& p) {
         for (const Vector3& h : p.hand) EXPECT_GT(Point(p, Matrix4(1.0f), h).y, shoulders + 0.2f);
       }},
      {"a turn under the canopy pulls the inside toggle down",
       [](FigureState& s) { s.mode = FigureState::Mode::kCanopy; s.bank = -1.0f; },
       [](const FigurePose& p) { EXPECT_LT(p.hand[0].y, p.hand[1].y - 0.5f); }},
      {"the flare pulls both hands down",
       [](FigureState& s) { s.mode = FigureState::Mode::kCanopy; s.flare = 1.0f; },
       [&](const FigurePose& p) {
         for (const Vector3& h : p.hand) EXPECT_LT(Point(p, Matrix4(1.0f), h).y, shoulders - 0.2f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FigureState s;
    c.set(s);
    c.check(desktop::PoseFigure(s));
  }
}

TEST(FigurePose, WalkingSwingsTheSolesApartAndRunningFurther) {
  auto stride = [](float speed) {
    float widest = 0.0f;
    for (float phase = 0.0f; phase < 6.3f; phase += 0.1f) {
      FigureState s;
      s.speed = speed;
      s.phase = phase;
      const FigurePose p = desktop::PoseFigure(s);
      widest = std::max(widest, std::fabs(p.foot[0].z - p.foot[1].z));
    }
    return widest;
  };
  EXPECT_LT(stride(0.0f), 0.01f);
  EXPECT_GT(stride(1.5f), 0.4f);
  EXPECT_GT(stride(6.0f), stride(1.5f) + 0.2f);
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

// The game's blast is one sphere of fixed size for its life; drawn frame after frame it
// flashes white, its fire dies down, its smoke climbs and its debris flies out; the pooled
// sphere switched on again somewhere else is a new blast.
TEST_F(Effects, ABlastFlashesThenBurnsOutWhileItsSmokeClimbsAndDebrisFliesOut) {
  using namespace platform;
  GameObject* blast = CreateGameObject("Grenadeexplosion");
  blast->SetTag("Explosion");
  blast->transform().SetPosition({5, 1, 5});
  struct Look {
    bool flash = false;    // a white shape wider than the fireball
    float fire = 0.0f;     // the yellowest of the fire: it dulls to red as it burns out
    float smokeTop = 0.0f;
    float debrisOut = 0.0f;  // the farthest dark chunk from the centre, across
  };
  auto look = [&] {
    std::vector<desktop::FigureShape> shapes;
    EXPECT_TRUE(desktop::AppendEffect(*blast, Vector3(4.0f), {1, 0.55f, 0.1f, 0.8f}, shapes));
    Look l;
    const Vector3 centre = blast->transform().position();
    for (const auto& s : shapes) {
      const Vector3 at(s.model[3]);
      const float width = glm::length(Vector3(s.model[0]));
      const Color& c = s.color;
      if (c.r > 0.95f && c.g > 0.95f && c.b > 0.8f && width > 4.0f) l.flash = true;
      if (c.r > 0.6f && c.g < 0.9f && c.b < 0.35f) l.fire = std::max(l.fire, c.g);
      if (c.r < 0.5f && std::fabs(c.r - c.g) < 0.05f && c.a < 1.0f) l.smokeTop = std::max(l.smokeTop, at.y);
      if (c.r < 0.2f && c.a == 1.0f) {
        l.debrisOut = std::max(l.debrisOut, glm::length(Vector2(at.x - centre.x, at.z - centre.z)));
      }
    }
    return l;
  };
  Look first = look(), later;
  for (int frame = 0; frame < 25; ++frame) {  // half a second, drawn every frame
    Step();
    later = look();
  }
  EXPECT_TRUE(first.flash);
  EXPECT_FALSE(later.flash);
  EXPECT_GT(first.fire, 0.8f);
  EXPECT_LT(later.fire, first.fire - 0.3f);
  EXPECT_GT(later.smokeTop, first.smokeTop + 1.0f);
  EXPECT_GT(later.debrisOut, first.debrisOut + 2.0f);
  // Switched on again far away, the pooled sphere flashes anew.
  blast->transform().SetPosition({40, 1, 5});
  Step();
  EXPECT_TRUE(look().flash);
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
