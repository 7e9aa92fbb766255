// The level HUD's signals of the player's state: where the shots that hurt him come from, red
// edges at low health, the crosshair opening, and the rounds and rockets he has left; each
// checked in the shipped level scene through the calls that hurt, move and arm the player.
#include <cmath>
#include <limits>
#include <string>

#include "battle/uicontrol.h"
#include "battle/saved_progress.h"
#include "bots/player_side.h"
#include "platform/services/kv_store.h"
#include "platform/ui/ui.h"
#include "player/hud_signals.h"
#include "player/playercontroller.h"
#include "support/level_scene.h"
#include "weapons/player_bridge.h"
#include "weapons/shooter.h"

using namespace platform;
using battle::UIcontrol;
using player::playercontroller;

namespace {

TEST(DamageMarkAngle, PointsClockwiseFromAheadWhateverTheViewsHeadingAndHeight) {
  const Vector3 north{0, 0, 1}, east{1, 0, 0};
  const struct {
    const char* what;
    Vector3 eye, forward, right, source;
    float degrees;
  } cases[] = {
      {"ahead", {0, 0, 0}, north, east, {0, 0, 10}, 0},
      {"right", {0, 0, 0}, north, east, {10, 0, 0}, 90},
      {"left", {0, 0, 0}, north, east, {-10, 0, 0}, -90},
      {"behind", {0, 0, 0}, north, east, {0, 0, -10}, 180},
      {"ahead and right", {0, 0, 0}, north, east, {7, 0, 7}, 45},
      {"behind and left", {0, 0, 0}, north, east, {-7, 0, -7}, -135},
      {"a shooter on a roof to the right", {5, 1, 5}, north, east, {25, 30, 5}, 90},
      {"a view facing east, shooter north", {0, 0, 0}, east, {0, 0, -1}, {0, 0, 10}, -90},
      {"a view tilted down keeps its heading", {0, 0, 0}, glm::normalize(Vector3{0, -1, 1}), east,
       {10, 0, 0}, 90},
      {"right overhead", {0, 0, 0}, north, east, {0, 40, 0}, 0},
  };
  for (const auto& c : cases) {
    const float got = player::DamageMarkAngle(c.eye, c.forward, c.right, c.source);
    if (std::fabs(c.degrees) == 180.0f) {
      EXPECT_NEAR(std::fabs(got), 180.0f, 0.01f) << c.what;
    } else {
      EXPECT_NEAR(got, c.degrees, 0.01f) << c.what;
    }
  }
}

TEST(LowHealthTint, NoneAtOrAboveThirtyThenDeeperAsHealthFallsWithALightPulse) {
  for (const float hp : {100.0f, 50.0f, 30.0f, std::numeric_limits<float>::quiet_NaN()}) {
    for (const float t : {0.0f, 0.2f, 0.7f}) EXPECT_EQ(player::LowHealthTint(hp, t), 0.0f) << hp;
  }
  float lowest = 2.0f, highest = -1.0f;
  for (int i = 0; i < 50; ++i) {
    const float t = static_cast<float>(i) * 0.02f;
    // Deeper at every moment as health falls; dead is no deeper than nothing left.
    EXPECT_GT(player::LowHealthTint(29.0f, t), 0.25f);
    EXPECT_GT(player::LowHealthTint(15.0f, t), player::LowHealthTint(29.0f, t));
    EXPECT_GT(player::LowHealthTint(1.0f, t), player::LowHealthTint(15.0f, t));
    EXPECT_EQ(player::LowHealthTint(-20.0f, t), player::LowHealthTint(0.0f, t));
    EXPECT_LE(player::LowHealthTint(0.0f, t), 1.0f);
    lowest = std::min(lowest, player::LowHealthTint(10.0f, t));
    highest = std::max(highest, player::LowHealthTint(10.0f, t));
  }
  EXPECT_GT(highest, lowest) << "it pulses";
  EXPECT_LT(highest / lowest, 1.2f) << "lightly";
}

TEST(CrosshairOpening, OpensWithSpeedUpToARunAndFurtherWhileFiring) {
  const struct {
    float speed;
    bool firing;
    float pixels;
  } cases[] = {{0, false, 0},  {4, false, 5},  {8, false, 10}, {30, false, 10},
               {0, true, 10},  {8, true, 20},  {-3, false, 0},
               {std::numeric_limits<float>::infinity(), false, 0}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(player::CrosshairOpening(c.speed, c.firing), c.pixels)
        << c.speed << (c.firing ? " firing" : "");
  }
}

class HudSignals : public testing_support::LevelScene {
 protected:
  // The level's first level with the ground player landed and looking through his camera.
  playercontroller* Fight() {
    Load(1);
    playercontroller* ground = Land();
    EXPECT_NE(ground, nullptr);
    return ground;
  }
  static GameObject* Named(const std::string& name) {
    for (GameObject* go : Engine::Current().AllObjects()) {
      if (go->name() == name) return go;
    }
    return nullptr;
  }
  // The shown damage marks' arcs, by where their middle lies from the crosshair (pixels).
  static std::vector<Vector2> ShownMarks() {
    std::vector<Vector2> out;
    const Vector2 centre = CentreOf("Crosshair");
    for (int m = 0; m < 4; ++m) {
      GameObject* mark = Named("Damagemark" + std::to_string(m));
      if (!mark || !mark->activeInHierarchy()) continue;
      GameObject* arc = Named("Damagemark" + std::to_string(m) + "arc2");
      const auto corners = RectTransform::Of(arc)->GetWorldCorners();
      out.push_back(Vector2((corners[0] + corners[2]) / 2.0f) - centre);
    }
    return out;
  }
};

TEST_F(HudSignals, AShotFromEachSideMarksThatSideOfTheCrosshairAndFadesWithinASecond) {
  playercontroller* ground = Fight();
  ASSERT_NE(ground, nullptr);
  Transform& eye = ground->mycamera->transform();
  const struct {
    const char* side;
    float ahead, right;  // metres along the view and to its right
    float dx, dy;        // the expected direction on screen
  } shots[] = {{"ahead", 20, 0, 0, 1},   {"right", 0, 20, 1, 0},        {"behind", -20, 0, 0, -1},
               {"left", 0, -20, -1, 0},  {"ahead left", 14, -14, -0.7f, 0.7f}};
  for (const auto& shot : shots) {
    SCOPED_TRACE(shot.side);
    RunFor(1.1f);  // the last mark has faded
    EXPECT_TRUE(ShownMarks().empty());
    Vector3 forward = eye.forward(), right = eye.right();
    forward.y = right.y = 0;
    const Vector3 source = eye.position() + glm::normalize(forward) * shot.ahead +
                           glm::normalize(right) * shot.right + Vector3(0, 3, 0);
    ASSERT_TRUE(bots::playerside::DamagePlayer(ground->gameObject(), 1.0f, source));
    Step();
    const std::vector<Vector2> marks = ShownMarks();
    ASSERT_EQ(marks.size(), 1u);
    const Vector2 at = marks[0];
    EXPECT_GT(glm::length(at), 60.0f) << "around the crosshair, not on it";
    EXPECT_NEAR(at.x / glm::length(at), shot.dx, 0.05f);
    EXPECT_NEAR(at.y / glm::length(at), shot.dy, 0.05f);
  }
  // Fading: half gone after half a second, gone after one.
  GameObject* arc = nullptr;
  for (int m = 0; m < 4 && !arc; ++m) {
    GameObject* mark = Named("Damagemark" + std::to_string(m));
    if (mark->activeSelf()) arc = Named("Damagemark" + std::to_string(m) + "arc2");
  }
  ASSERT_NE(arc, nullptr);
  RunFor(0.5f);
  EXPECT_NEAR(arc->GetComponent<Image>()->color().a, 0.45f, 0.1f);
  RunFor(0.55f);
  EXPECT_TRUE(ShownMarks().empty());
}

TEST_F(HudSignals, SeveralShootersShowSeveralMarksOneEachAndExplosionsMarkToo) {
  playercontroller* ground = Fight();
  ASSERT_NE(ground, nullptr);
  const Vector3 at = ground->transform()->position();
  // One shooter's burst: one mark.
  for (int i = 0; i < 3; ++i) bots::playerside::DamagePlayer(ground->gameObject(), 1.0f, at + Vector3(20, 0, 0));
  Step();
  EXPECT_EQ(ShownMarks().size(), 1u);
  bots::playerside::DamagePlayer(ground->gameObject(), 1.0f, at + Vector3(-20, 0, 0));
  weapons::playerside::BlastPlayer(at + Vector3(0, 0, 5), 11.0f, 1.0f);
  Step();
  EXPECT_EQ(ShownMarks().size(), 3u);
  // More shooters than marks: the oldest give way, never more than four.
  for (int i = 0; i < 3; ++i) {
    bots::playerside::DamagePlayer(ground->gameObject(), 1.0f, at + Vector3(0, 0, -20.0f - 10.0f * i));
  }
  Step();
  EXPECT_EQ(ShownMarks().size(), 4u);
  // A hit that does not hurt (the player is down) marks nothing.
  RunFor(1.1f);
  ground->IsDead = true;
  bots::playerside::DamagePlayer(ground->gameObject(), 1.0f, at + Vector3(20, 0, 0));
  Step();
  EXPECT_TRUE(ShownMarks().empty());
}

TEST_F(HudSignals, TheEdgesTurnRedOnlyBelowThirtyHealthAndNeitherTintNorMarksShowUnderAPage) {
  playercontroller* ground = Fight();
  ASSERT_NE(ground, nullptr);
  GameObject* tint = Named("Lowhealthtint");
  ASSERT_NE(tint, nullptr);
  Image* band = Named("Lowhealthband0")->GetComponent<Image>();
  const struct {
    float hitpoints;
    bool red;
  } cases[] = {{100, false}, {31, false}, {30, false}, {29, true}, {5, true}, {60, false}};
  float shallow = 0, deep = 0;
  for (const auto& c : cases) {
    ground->hitpoints = c.hitpoints;
    Step();
    EXPECT_EQ(tint->activeInHierarchy(), c.red) << c.hitpoints;
    if (c.hitpoints == 29) shallow = band->color().a;
    if (c.hitpoints == 5) deep = band->color().a;
  }
  EXPECT_GT(shallow, 0.0f);
  EXPECT_GT(deep, shallow);

  ground->hitpoints = 10;
  bots::playerside::DamagePlayer(ground->gameObject(), 1.0f, ground->transform()->position() + Vector3(20, 0, 0));
  Step();
  EXPECT_TRUE(tint->activeInHierarchy());
  EXPECT_EQ(ShownMarks().size(), 1u);
  UIcontrol::Obj->Showpauseset();
  Step();
  EXPECT_FALSE(tint->activeInHierarchy()) << "hidden under the pause page";
  EXPECT_TRUE(ShownMarks().empty());
  UIcontrol::Obj->Hidepauseset();
  Step();
  EXPECT_TRUE(tint->activeInHierarchy());
}

TEST_F(HudSignals, TheReadoutShowsTheRoundsOfTheGunInHandAndTheRocketsInStock) {
  playercontroller* ground = Fight();
  ASSERT_NE(ground, nullptr);
  Text* rounds = Named("Ammotext")->GetComponent<Text>();
  Text* rockets = Named("Rockettext")->GetComponent<Text>();
  weapons::Shooter* gun = ground->ShooterInHand();
  ASSERT_NE(gun, nullptr);
  gun->currentammo = 17;
  gun->ammo = 120;
  Step();
  EXPECT_EQ(rounds->text(), "17 / 120");
  EXPECT_TRUE(Named("Ammoicon")->activeInHierarchy());
  const int stock = PlayerPrefs::GetInt(battle::Upgradepage::Launchersavailable);
  EXPECT_EQ(rockets->text(), std::to_string(stock));
  PlayerPrefs::SetInt(battle::Upgradepage::Launchersavailable, stock + 4);
  RunFor(0.3f);
  EXPECT_EQ(rockets->text(), std::to_string(stock + 4));

  ground->EnableLauncher();
  Step();
  weapons::Shooter* launcher = ground->ShooterInHand();
  ASSERT_NE(launcher, nullptr);
  EXPECT_NE(launcher, gun);
  EXPECT_EQ(rounds->text(), std::to_string(launcher->currentammo) + " / " + std::to_string(launcher->ammo));
}

TEST_F(HudSignals, TheCrosshairIsThereOnTheGroundAndOpensWhileFiring) {
  playercontroller* ground = Fight();
  ASSERT_NE(ground, nullptr);
  EXPECT_TRUE(Named("Crosshairicon")->activeInHierarchy());
  const float restLeft = CentreOf("Crosshairiconbar0").x;
  const float restTop = CentreOf("Crosshairiconbar3").y;
  UIcontrol::Enableshoot = true;
  RunFor(0.5f);
  EXPECT_LT(CentreOf("Crosshairiconbar0").x, restLeft - 5.0f);
  EXPECT_GT(CentreOf("Crosshairiconbar3").y, restTop + 5.0f);
  UIcontrol::Enableshoot = false;
  RunFor(0.5f);
  EXPECT_NEAR(CentreOf("Crosshairiconbar0").x, restLeft, 1.0f) << "closes again at rest";
}

}  // namespace
