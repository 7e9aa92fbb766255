#include <string>
#include <utility>
#include <vector>

#include "battle/level_data.h"
#include "battle/level_placement.h"
#include "battle/uicontrol.h"
#include "battle/saved_progress.h"
#include "platform/physics/physics.h"
#include "platform/services/kv_store.h"
#include "platform/ui/ui.h"
#include "scenes/ingame1.h"
#include "support/fakes.h"
#include "player/playerflycontroller.h"
#include "support/level_scene.h"

using namespace platform;
using battle::UIcontrol;
using battle::Upgradepage;
using testing_support::FakeBot;
using testing_support::LevelScene;

TEST_F(LevelScene, LevelThreeIsWonThroughTheKillAccountingAndPaysItsRewardOnce) {
  // Stored before the level loads: with three missions unlocked, winning level 3 is what moves the
  // count to 4.
  PlayerPrefs::SetInt(Upgradepage::Totalmissionsunlocked, 3);
  Load(3);
  UIcontrol& ui = *UIcontrol::Obj;
  const battle::LevelTables& tables = battle::ShippedLevelTables();
  // The two tables count differently. Level 3 has its target at index 2, counted from zero, but
  // its reward at index 3, the level number itself.
  const int target = tables.LevelTargetValues[2];
  const int reward = tables.LevelRewardvalues[3];
  EXPECT_EQ(UIcontrol::Leveltarget, target);
  EXPECT_EQ(ui.Alivetext->text(), std::to_string(tables.LevelEnemycountvalues[2]));

  std::vector<FakeBot*> bots;
  for (int i = 0; i < target; ++i) bots.push_back(Make("Bot")->AddComponent<FakeBot>());
  // One report for each bot, exactly as many as the target, so the last report is the one that
  // wins.
  for (FakeBot* bot : bots) UIcontrol::ReportBotKilled(*bot, false, /*grenade=*/true);
  EXPECT_EQ(UIcontrol::Noofenemieskilled, target);
  // The win page is not expected at the last kill but within the 2.1 seconds after it.
  RunFor(2.1f);
  ASSERT_TRUE(ui.Levelcompleteset->activeInHierarchy());
  EXPECT_EQ(ui.Nextbuttontext->text(), "NEXT");
  EXPECT_EQ(ui.Totalreward->text(), std::to_string(reward));
  EXPECT_EQ(PlayerPrefs::GetInt(Upgradepage::Totalmissionsunlocked), 4);
  EXPECT_EQ(Upgradepage::CheckCash(), reward);
  // The final-kill camera shows the page a second time; nothing more is paid.
  ui.ShowLevelComplete();
  EXPECT_EQ(Upgradepage::CheckCash(), reward);
  EXPECT_EQ(PlayerPrefs::GetInt(Upgradepage::Totalmissionsunlocked), 4);
}

TEST_F(LevelScene, TheHelicopterStartsAtTheSelectedLevelsMarkerOverTheGround) {
  const battle::LevelTables& tables = battle::ShippedLevelTables();
  for (int level : {1, 5}) {
    Load(level);
    GameObject* chopper = GameObject::Find("Chopper");
    ASSERT_NE(chopper, nullptr);
    // Levels count from 1 and markers from 0, so level 5 reads index 4.
    Vector3 marker = tables.Markers[static_cast<size_t>(level - 1)];
    // Placed at the marker when the scene starts; by the end of that frame it has begun to fly.
    EXPECT_NEAR(Distance(chopper->transform().position(), marker), 0.0f, 2.0f) << level;
    // Straight below the marker there is terrain tagged "Ground".
    RaycastHit hit;
    // The ray passes over layer 27 and must meet something within 1000 units below the marker.
    ASSERT_TRUE(Physics::Raycast(marker, vec3::kDown, hit, 1000.0f, LayerMask::All().Without(27)));
    EXPECT_TRUE(hit.gameObject()->CompareTag("Ground")) << hit.gameObject()->name();
  }
}

TEST_F(LevelScene, TheResultPagesMainButtonGoesOnToTheNextLevelOrRetries) {
  Load(2);
  UIcontrol::Obj->ShowLevelFail();
  GameObject* next = GameObject::Find("Nextbutton");
  ASSERT_NE(next, nullptr);
  // Runs the button's handlers directly, without a touch, so the result does not depend on where
  // the button lies.
  next->GetComponent<Button>()->onClick.Invoke();
  RunFor(0.3f);
  EXPECT_EQ(UIcontrol::Levelselected, 2) << "RETRY plays the same level";
  ASSERT_TRUE(UIcontrol::Obj);
  UIcontrol::Obj->ShowLevelComplete();
  // The button is looked up again because the retry loaded the scene anew and the earlier pointer
  // belonged to the old one.
  GameObject::Find("Nextbutton")->GetComponent<Button>()->onClick.Invoke();
  RunFor(0.3f);
  EXPECT_EQ(UIcontrol::Levelselected, 3);
  EXPECT_EQ(UIcontrol::Leveltarget, battle::ShippedLevelTables().LevelTargetValues[2]);
}

// Falling bots come down along the helicopter's flight line: a roof there would catch them and
// the lake would drown them.
TEST_F(LevelScene, EveryLevelsDropZoneIsFreeOfRoofsAndWater) {
  // One level is enough to load, since the scene holds the houses of all levels at once.
  Load(1);
  std::vector<std::pair<std::string, scenes::GroundRect>> obstacles;
  for (GameObject* o : Engine::Current().AllObjects()) {
    const bool roof = o->layer() == 31;
    const bool water = o->CompareTag("Water");
    if (!roof && !water) continue;
    auto* collider = o->GetComponent<Collider>();
    ASSERT_NE(collider, nullptr) << o->name();
    Vector3 min, max;
    collider->GetBounds(min, max);
    const std::string name =
        roof && o->transform().parent() ? o->transform().parent()->gameObject()->name() + "'s roof" : o->name();
    // Height is dropped and the x and z ranges are kept, so an obstacle counts however far below
    // the flight line it lies.
    obstacles.emplace_back(name, scenes::GroundRect{min.x, max.x, min.z, max.z});
  }
  const battle::LevelTables& tables = battle::ShippedLevelTables();
  // Every level keeps its three houses, just not under any flight line; and there is the lake.
  EXPECT_EQ(obstacles.size(), static_cast<size_t>(3 * tables.LevelCount() + 1));
  for (int level = 1; level <= tables.LevelCount(); ++level) {
    const scenes::GroundRect zone = scenes::DropZone(tables.Markers[static_cast<size_t>(level - 1)]);
    for (const auto& [name, area] : obstacles) {
      // Each zone is tested against all the obstacles, including houses that belong to other
      // levels.
      EXPECT_FALSE(zone.Overlaps(area)) << "level " << level << ": " << name << " lies in its drop zone";
    }
  }
}

// A player who lands and then only stands there still finds enough enemies alive to reach the
// kill target: the two computer squads fight each other, but not so hard that a level is lost
// before he fires a shot.
TEST_F(LevelScene, AnIdlePlayerStillFindsEnoughEnemiesAliveAfterNinetySeconds) {
  const battle::LevelTables& tables = battle::ShippedLevelTables();
  for (int level : {1, 3}) {
    PlayerPrefs::SetInt(Upgradepage::Totalmissionsunlocked, level);
    Load(level);
    auto* ground = player::playercontroller::Obj.get();
    ASSERT_NE(ground, nullptr);
    // He stands on the ground straight below the drop zone, where the bots come down.
    const Vector3 marker = tables.Markers[static_cast<size_t>(level - 1)];
    ground->transform()->SetPosition({marker.x, scenes::TerrainHeight(marker.x, marker.z) + 1.2f, marker.z});
    ground->gameObject()->SetActive(true);
    UIcontrol::Obj->Flycontrolset->SetActive(false);
    UIcontrol::Obj->Shootingcontrolset->SetActive(true);
    ASSERT_NE(player::Playerflycontroller::Obj.get(), nullptr);
    player::Playerflycontroller::Obj->Isreachedground = true;
    // Only the squads' fight with each other is looked at: the bots' shots never kill him.
    for (int second = 0; second < 90; ++second) {
      ground->hitpoints = 1e6f;
      RunFor(1.0f);
    }
    EXPECT_FALSE(UIcontrol::Obj->Levelfailstarset->activeInHierarchy()) << "level " << level;
    EXPECT_GE(UIcontrol::Numberofenemiesalive, UIcontrol::Leveltarget - UIcontrol::Noofenemieskilled)
        << "level " << level << ": " << UIcontrol::Noofenemiesdead << " dead";
  }
}
