/*
 * Runs the level scene as a whole and checks that bots dropped from the helicopter land, walk,
 * shoot and hurt their targets. Load brings in the scene and stops the helicopter, so it has to
 * come before anything that uses the chopper pointer. Two tests then let simulated time pass until
 * ground bots exist and watch what they do, while the last one places a bot by hand and fires a
 * single shot.
 */
#include <gtest/gtest.h>

#include "bot_fixture.h"
#include "platform/core/log.h"
#include "platform/squadai/ai_gun.h"
#include "platform/squadai/ai_target.h"
#include "player/playercontroller.h"
#include "player/playerflycontroller.h"
#include "scenes/ingame1.h"
#include "support/level_scene.h"

namespace bots_test {

namespace {
// Takes a snapshot of the bots that exist now. Call it again after running time, since bots may
// have come or gone.
std::vector<AIproperties*> GroundBots() {
  std::vector<AIproperties*> out;
  for (GameObject* o : Engine::Current().AllObjects()) {
    if (auto* bot = o->GetComponent<AIproperties>()) out.push_back(bot);
  }
  return out;
}
}  // namespace

class Ingame1 : public testing_support::LevelScene {
 protected:
  bots::CreateAIfromchopper* chopper = nullptr;

  void Load(int level) {
    // A failed ASSERT leaves just the function it is in, so without this wrapper Load would go on
    // to use a scene that did not load.
    ASSERT_NO_FATAL_FAILURE(LevelScene::Load(level));
    chopper = bots::CreateAIfromchopper::Obj.get();
    ASSERT_NE(chopper, nullptr);
    ASSERT_TRUE(NavMesh::hasNavMesh());
    chopper->Speed = 0.0f;  // a hovering helicopter keeps the drop zone small
  }
  // Runs until every bot of the first wave stands on the ground (or `seconds` have passed).
  void RunUntilLanded(size_t bots, float seconds) {
    // Looks again after every half second of simulated time. Running out of time is no failure
    // here, so callers check the number of bots themselves.
    for (float t = 0; t < seconds && GroundBots().size() < bots; t += 0.5f) RunFor(0.5f);
  }
};

TEST_F(Ingame1, BotsDropParachuteLandWalkToThePlayerAndShootHim) {
  Load(1);  // four bots, all of the first squad here so that they do not fight each other
  const Vector3 drop = chopper->transform()->position();
  for (int frame = 0; frame < 150; ++frame) {
    // Set again before each step, because the squads would otherwise alternate from one drop to
    // the next.
    chopper->count = 1;
    Step();
  }
  bool parachuting = false;
  for (GameObject* o : Engine::Current().AllObjects()) {
    if (auto* sky = o->GetComponent<bots::AIplayerflycontroller>()) {
      // A bot counts in any state other than Createplayer, and one such bot is enough.
      parachuting = parachuting || sky->_Playeranimatestate != bots::AIplayerflycontroller::AIanimstate::Createplayer;
    }
  }
  EXPECT_TRUE(parachuting);
  RunUntilLanded(4, 60.0f);
  std::vector<AIproperties*> landed = GroundBots();
  ASSERT_EQ(landed.size(), 4u);
  RunFor(1.0f);
  for (AIproperties* bot : landed) {
    EXPECT_TRUE(bot->_Thisagent->isOnNavMesh()) << bot->gameObject()->name() << " at "
                                                << ToString(bot->transform()->position());
  }

  // A stand-in for the player 80 m from where they came down, on the ground; the bots are
  // sent to him as they are sent to the player.
  Vector3 at(drop.x + 80.0f, 0, drop.z);
  // Half the 1.8 m capsule height, so that its lower end rests on the terrain.
  at.y = scenes::TerrainHeight(at.x, at.z) + 0.9f;
  GameObject* hero = Make("Standin");
  hero->SetTag("Player");
  hero->SetLayer(10);
  hero->transform().SetPosition(at);
  hero->AddComponent<CapsuleCollider>()->SetHeight(1.8f);
  auto* target = hero->AddComponent<AITarget>();
  target->aimOffset = {0, 0.3f, 0};
  std::vector<float> before;
  for (AIproperties* bot : landed) {
    bot->SetSearchbehaviournow();
    bot->_Basescriptref->SetKeyObject(hero);
    // Measured before time runs, as the starting point for the distance check below.
    before.push_back(Distance(bot->transform()->position(), at));
  }
  // Starts before the run, so that log lines written during those 30 seconds are caught.
  log::Capture capture;
  RunFor(30.0f);
  int closer = 0, firing = 0;
  for (size_t i = 0; i < landed.size(); ++i) {
    // A bot that began 80 m away has to end up less than 70 m away to count, so a small shuffle on
    // the spot does not pass for walking.
    if (Distance(landed[i]->transform()->position(), at) < before[i] - 10.0f) ++closer;
    if (landed[i]->_Gunscript->shotsFired() > 0) ++firing;
  }
  EXPECT_GE(closer, 3);  // a sniper may open fire from where it landed
  EXPECT_EQ(firing, 4);
  EXPECT_TRUE(capture.Contains("Exists in shooting...."));
}

TEST_F(Ingame1, TheTwoComputerSquadsFightEachOther) {
  Load(6);  // ten bots of alternating squads
  RunUntilLanded(10, 60.0f);
  ASSERT_GE(GroundBots().size(), 8u);
  int first = 0, second = 0;
  for (AIproperties* bot : GroundBots()) {
    (bot->AIteamtype == AIproperties::Teamtype::AIteam1 ? first : second) += 1;
  }
  EXPECT_GT(first, 0);
  EXPECT_GT(second, 0);
  RunFor(30.0f);
  int hurt = 0;
  // The list is fetched anew, because the fight may have removed bots since the first count.
  for (AIproperties* bot : GroundBots()) {
    if (bot->Isdead() || bot->CurrentHealth() < 76.0f) ++hurt;
  }
  EXPECT_GT(hurt, 0);
  EXPECT_GT(UIcontrol::Noofenemiesdead, 0);
}

}  // namespace bots_test

namespace bots_test {

TEST_F(Ingame1, ABotsShotRayHurtsTheSkydivingPlayerThroughHisGroundController) {
  Load(1);
  auto* sky = player::Playerflycontroller::Obj.get();
  auto* ground = player::playercontroller::Obj.get();
  ASSERT_NE(sky, nullptr);
  ASSERT_NE(ground, nullptr);
  ASSERT_FALSE(sky->Isreachedground);
  const Vector3 diver = sky->transform()->position();
  GameObject* bot = Instantiate(Resources::Load("Character1"), diver + Vector3(0, 0, 30.0f));
  ASSERT_NE(bot, nullptr);
  Step();
  auto* properties = bot->GetComponent<AIproperties>();
  auto* gun = bot->GetComponentInChildren<AIGun>();
  ASSERT_NE(properties, nullptr);
  ASSERT_NE(gun, nullptr);
  gun->Applydamagetoplayer = 7.0f;
  // Taken by reference, so that LookAt turns the object itself and not a copy. A gun without a
  // spawn point is turned as a whole.
  Transform& spawn = gun->bulletSpawnPoint ? gun->bulletSpawnPoint->transform() : *gun->transform();
  spawn.LookAt(sky->transform()->position() + Vector3(0, 0.2f, 0));
  // No step runs between aiming and firing, so the moved transforms have to be handed to the
  // physics world here for the ray to meet them.
  Physics::SyncTransforms();
  const float before = ground->hitpoints;
  properties->OnShot(*gun);
  // The ray is aimed at the skydiver, yet the 7 points come off the ground controller, which holds
  // the hit points.
  EXPECT_FLOAT_EQ(ground->hitpoints, before - 7.0f);
}

}  // namespace bots_test
