// The level HUD's signals of the player's state: where the shots that hurt him come from, red
// edges at low health, the crosshair opening, and the rounds and rockets he has left; each
// checked in the shipped level scene through the calls that hurt, move and arm the player.
#include <cmath>
#include <limits>
#include <string>

#include "battle/uicontrol.h"
#include "battle/saved_progress.h"
#include "bots/aiproperties.h"
#include "bots/player_side.h"
#include "platform/render/camera.h"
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

TEST(EnemyMarkOf, StandsOverAnEnemyInViewAndOnTheEdgeTowardsOneOutOfIt) {
  const struct {
    const char* what;
    Vector3 viewport;
    bool onScreen;
    Vector2 offset;
    float degrees;
  } cases[] = {
      {"in the middle", {0.5f, 0.5f, 20}, true, {0, 0}, 180},
      {"in view, up left", {0.3f, 0.7f, 20}, true, {-0.2f, 0.2f}, 180},
      {"far right", {1.8f, 0.5f, 20}, false, {0.43f, 0}, 90},
      {"far left and a little up", {-2.5f, 0.6f, 20}, false, {-0.43f, 0.0143f}, -88.93f},
      {"above", {0.5f, 3.0f, 20}, false, {0, 0.43f}, 0},
      {"behind, on the bottom edge to the left", {0.8f, 0.5f, -20}, false, {-0.258f, -0.43f}, -133.15f},
      {"right behind", {0.5f, 0.5f, -20}, false, {0, -0.43f}, 180},
      {"just inside the inset edge", {0.92f, 0.5f, 5}, true, {0.42f, 0}, 180},
      {"just past it", {0.94f, 0.5f, 5}, false, {0.43f, 0}, 90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const player::EnemyMarkPlace place = player::EnemyMarkOf(c.viewport, 0.07f, 16.0f / 9.0f);
    EXPECT_EQ(place.onScreen, c.onScreen);
    EXPECT_NEAR(place.offset.x, c.offset.x, 0.002f);
    EXPECT_NEAR(place.offset.y, c.offset.y, 0.002f);
    if (std::fabs(c.degrees) == 180.0f) {
      EXPECT_NEAR(std::fabs(place.degrees), 180.0f, 0.1f);
    } else {
      EXPECT_NEAR(place.degrees, c.degrees, 0.1f);
    }
  }
}

// Live enemies of the level, placed around the landed player: the nearest three are marked,
// each with his distance, over him when he is in view and on the screen's edge towards him
// when he is not; a dead one loses his mark, and no mark shows under a page.
TEST_F(HudSignals, TheNearestLiveEnemiesAreMarkedInViewOverThemAndOutOfViewOnTheEdgeTowardsThem) {
  playercontroller* ground = Fight();
  ASSERT_NE(ground, nullptr);
  Camera* view = Camera::main();
  ASSERT_NE(view, nullptr);
  Vector3 ahead = view->transform()->forward(), right = view->transform()->right();
  ahead.y = right.y = 0;
  ahead = glm::normalize(ahead);
  right = glm::normalize(right);
  const Vector3 here = ground->transform()->position();
  auto enemy = [&](const Vector3& offset) {
    Vector3 at = here + offset;
    at.y = scenes::TerrainHeight(at.x, at.z) + 0.1f;
    GameObject* bot = Instantiate(Resources::Load("Character1"), at);
    auto* properties = bot->GetComponent<bots::AIproperties>();
    properties->AIteamtype = bots::AIproperties::Teamtype::AIteam1;
    properties->SetTeamsNow();
    return properties;
  };
  bots::AIproperties* front = enemy(ahead * 25.0f);
  enemy(-ahead * 32.0f);
  enemy(right * 40.0f);
  enemy(ahead * 90.0f);
  Step();
  Step();
  const float w = static_cast<float>(ViewSize::width()), h = static_cast<float>(ViewSize::height());
  auto mark = [&](int m) {
    struct Seen {
      bool shown;
      Vector2 at;  // pixels from the screen's centre
      float turn;  // the arrow's turn, degrees
      int metres;
    } seen{};
    GameObject* root = Named("Enemymark" + std::to_string(m));
    seen.shown = root && root->activeInHierarchy();
    if (!seen.shown) return seen;
    seen.at = CentreOf("Enemymark" + std::to_string(m) + "icon") - Vector2(w / 2, h / 2);
    seen.turn = Named("Enemymark" + std::to_string(m) + "arrow")->transform().localEulerAngles().z;
    seen.metres = std::stoi(Named("Enemymark" + std::to_string(m) + "text")->GetComponent<Text>()->text());
    return seen;
  };
  auto turnOf = [](float z) { return std::remainder(z, 360.0f); };
  {
    const auto inView = mark(0), behind = mark(1), side = mark(2);
    ASSERT_TRUE(inView.shown && behind.shown && side.shown);
    EXPECT_NEAR(inView.metres, 25, 3);
    EXPECT_NEAR(inView.at.x, 0.0f, 0.05f * w) << "over him, straight ahead";
    EXPECT_GT(inView.at.y, 0.0f) << "above his feet";
    EXPECT_NEAR(std::fabs(turnOf(inView.turn)), 180.0f, 1.0f) << "pointing down at him";
    EXPECT_NEAR(behind.metres, 32, 3);
    EXPECT_LT(behind.at.y, -0.35f * h) << "on the bottom edge";
    EXPECT_NEAR(std::fabs(turnOf(behind.turn)), 180.0f, 10.0f);
    EXPECT_NEAR(side.metres, 40, 3);
    EXPECT_GT(side.at.x, 0.35f * w) << "on the right edge";
    EXPECT_NEAR(turnOf(side.turn), -90.0f, 10.0f) << "pointing right";
  }
  // The nearest dies: the one far ahead takes the last mark.
  front->Deathhandling();
  front->FinishDeath();
  Step();
  std::vector<int> metres;
  for (int m = 0; m < 3; ++m) {
    ASSERT_TRUE(mark(m).shown) << m;
    metres.push_back(mark(m).metres);
  }
  EXPECT_NEAR(metres[0], 32, 3);
  EXPECT_NEAR(metres[1], 40, 3);
  EXPECT_NEAR(metres[2], 90, 4);

  UIcontrol::Obj->Showpauseset();
  Step();
  for (int m = 0; m < 3; ++m) EXPECT_FALSE(mark(m).shown) << m;
}

// Enemies standing together show as one mark, with the nearest one's distance, so their
// marks and numbers never lie over each other; one apart from them keeps his own.
TEST_F(HudSignals, EnemiesStandingTogetherShareOneMarkWithTheNearestDistance) {
  playercontroller* ground = Fight();
  ASSERT_NE(ground, nullptr);
  Camera* view = Camera::main();
  ASSERT_NE(view, nullptr);
  Vector3 ahead = view->transform()->forward(), right = view->transform()->right();
  ahead.y = right.y = 0;
  ahead = glm::normalize(ahead);
  right = glm::normalize(right);
  const Vector3 here = ground->transform()->position();
  for (const Vector3& offset : {-ahead * 30.0f, -ahead * 31.5f + right * 1.0f, right * 40.0f}) {
    Vector3 at = here + offset;
    at.y = scenes::TerrainHeight(at.x, at.z) + 0.1f;
    auto* bot = Instantiate(Resources::Load("Character1"), at)->GetComponent<bots::AIproperties>();
    bot->AIteamtype = bots::AIproperties::Teamtype::AIteam2;
    bot->SetTeamsNow();
  }
  Step();
  Step();
  std::vector<int> metres;
  for (int m = 0; m < 3; ++m) {
    GameObject* mark = Named("Enemymark" + std::to_string(m));
    if (!mark || !mark->activeInHierarchy()) continue;
    metres.push_back(std::stoi(Named("Enemymark" + std::to_string(m) + "text")->GetComponent<Text>()->text()));
  }
  ASSERT_EQ(metres.size(), 2u) << "the pair behind shares one mark";
  EXPECT_NEAR(metres[0], 30, 3);
  EXPECT_NEAR(metres[1], 40, 3);
}

// R with rounds left in the clip reloads it: the rounds in the clip go back to the reserve
// first, so none are lost, and "RELOADING" shows until the gun is ready. A full clip, an empty
// reserve or a reload under way make R do nothing.
TEST_F(HudSignals, RReloadsAPartFullClipWithoutLosingRoundsAndTheHudSaysReloading) {
  playercontroller* ground = Fight();
  ASSERT_NE(ground, nullptr);
  weapons::Shooter* gun = ground->ShooterInHand();
  ASSERT_NE(gun, nullptr);
  GameObject* reloading = Named("Reloadingtext");
  ASSERT_NE(reloading, nullptr);
  const int clip = gun->ammoToReload;
  ASSERT_GT(clip, 12);
  gun->currentammo = 10;
  gun->ammo = 100;
  Step();
  EXPECT_FALSE(reloading->activeInHierarchy());
  fingers.TapKey(KeyCode::kR);
  Step();
  EXPECT_TRUE(gun->isreloading);
  EXPECT_EQ(gun->currentammo, clip);
  EXPECT_EQ(gun->ammo, 110 - clip) << "the clip's ten rounds went back to the reserve";
  EXPECT_TRUE(reloading->activeInHierarchy());
  EXPECT_EQ(reloading->GetComponent<Text>()->text(), "RELOADING");
  const int reserve = gun->ammo;
  fingers.TapKey(KeyCode::kR);  // again while reloading: nothing more moves
  Step();
  EXPECT_EQ(gun->ammo, reserve);
  RunFor(2.0f);
  EXPECT_FALSE(gun->isreloading);
  EXPECT_FALSE(reloading->activeInHierarchy());

  const struct {
    const char* what;
    int clipRounds, reserveRounds;
  } refused[] = {{"a full clip", clip, 50}, {"no reserve", 4, 0}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    gun->currentammo = c.clipRounds;
    gun->ammo = c.reserveRounds;
    fingers.TapKey(KeyCode::kR);
    Step();
    EXPECT_FALSE(gun->isreloading);
    EXPECT_EQ(gun->currentammo, c.clipRounds);
    EXPECT_EQ(gun->ammo, c.reserveRounds);
  }
}

// The launcher taken with no rocket in stock says so for a few seconds; with rockets it does not.
TEST_F(HudSignals, TakingTheLauncherWithNoRocketsSaysSoForAFewSeconds) {
  playercontroller* ground = Fight();
  ASSERT_NE(ground, nullptr);
  GameObject* none = Named("Norocketstext");
  ASSERT_NE(none, nullptr);
  PlayerPrefs::SetInt(battle::Upgradepage::Launchersavailable, 0);
  ground->EnableLauncher();
  Step();
  Step();
  EXPECT_TRUE(none->activeInHierarchy());
  EXPECT_NE(none->GetComponent<Text>()->text().find("NO ROCKETS"), std::string::npos);
  RunFor(3.0f);
  EXPECT_FALSE(none->activeInHierarchy());

  ground->DisableLauncher();
  Step();
  PlayerPrefs::SetInt(battle::Upgradepage::Launchersavailable, 3);
  ground->EnableLauncher();
  RunFor(0.5f);
  EXPECT_FALSE(none->activeInHierarchy());
}

// Aiming any gun (the aim key held, or the zoom switch on) shows the scope picture: darkened
// all round a circle in the middle, with cross hairs, under the controls, which stay usable.
TEST_F(HudSignals, AimingShowsTheScopePictureUnderTheControls) {
  playercontroller* ground = Fight();
  ASSERT_NE(ground, nullptr);
  GameObject* scope = Named("Scopepicture");
  ASSERT_NE(scope, nullptr);
  EXPECT_FALSE(scope->activeInHierarchy());
  fingers.KeyDown(KeyCode::kZ);
  RunFor(0.2f);
  EXPECT_TRUE(scope->activeInHierarchy());
  EXPECT_TRUE(player::Scopepicture::Shown());
  fingers.KeyUp(KeyCode::kZ);
  RunFor(0.2f);
  EXPECT_FALSE(scope->activeInHierarchy());
  UIcontrol::Enablezoom = true;
  Step();
  EXPECT_TRUE(scope->activeInHierarchy());
  // Dark outside the circle, clear inside it: the middle row's bars end at the rim.
  const Vector2 centre = CentreOf("Scopehairacross");
  const auto left = CornersOf("Scopedark30l"), right = CornersOf("Scopedark30r");
  EXPECT_LT(left[0].x, 0.0f) << "to the window's left edge";
  EXPECT_GT(right[2].x, static_cast<float>(ViewSize::width())) << "to its right edge";
  EXPECT_NEAR(centre.x - left[2].x, right[0].x - centre.x, 1.0f);
  EXPECT_GT(right[0].x - left[2].x, 0.5f * static_cast<float>(ViewSize::height()));
  EXPECT_LT(scope->transform().GetSiblingIndex(), Named("Shootingcontrolset")->transform().GetSiblingIndex());
  UIcontrol::Obj->Showpauseset();
  Step();
  EXPECT_FALSE(scope->activeInHierarchy()) << "never under a page";
  UIcontrol::Enablezoom = false;
}

}  // namespace
