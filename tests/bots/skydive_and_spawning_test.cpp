/*
 * Drops bots from the sky and from the helicopter, advances the simulated world by steps or
 * seconds, and checks the state they end up in. A bot starts from an "InitialCharacter" template,
 * falls flat or under a parachute, and on touching ground gives way to a "Character" bot that
 * walks and shoots. The wave tests register much simpler bots under the same template names, so
 * they count drops and squads without any falling. Levels must be started before the bots or the
 * helicopter that depend on their enemy counts and health.
 */
#include <gtest/gtest.h>

#include "bot_fixture.h"
#include "platform/render/render_state.h"
#include "platform/squadai/ai_gun.h"
#include "platform/squadai/ai_target.h"
#include "player/playerflycontroller.h"

namespace bots_test {

using State = bots::AIplayerflycontroller::AIanimstate;

namespace {
// Counts root objects only, so the parts parented under a bot are left out. The test is "starts
// with": "Character3" does not match "InitialCharacter3", but "Character1" would also match
// "Character10".
int CountNamed(const std::string& prefix) {
  int n = 0;
  for (GameObject* o : Engine::Current().AllObjects()) {
    if (!o->transform().parent() && o->name().rfind(prefix, 0) == 0) ++n;
  }
  return n;
}
}  // namespace

class Skydive : public BotWorld {
 protected:
  // Sets no squad and advances no time. A test that needs a certain squad assigns it on the
  // returned bot's CreateAIplayer before the first step.
  bots::AIplayerflycontroller* Drop(const Vector3& at, int n = 1) {
    GameObject* bot = Instantiate(Resources::Load("InitialCharacter" + std::to_string(n)), at);
    return bot->GetComponent<bots::AIplayerflycontroller>();
  }
};

// A drop from 60 is under the threshold of 100, so one step is enough to choose the parachute
// state. The scale, drag and collider that go with it are checked after a second step.
TEST_F(Skydive, ABotSpawnedBelowOneHundredOpensItsParachuteAtOnce) {
  Floor();
  auto* bot = Drop({0, 60, 0});
  Step();
  EXPECT_EQ(bot->_Playeranimatestate, State::Parachute);
  Step();
  EXPECT_EQ(bot->Parachuteobj->transform().localScale(), vec3::kOne);
  EXPECT_FLOAT_EQ(bot->_Playerrigidbody->drag(), 1.0f);
  EXPECT_TRUE(bot->_Allbodyparts[0]->GetComponent<Collider>()->enabled());
}

// The drag here is half of what the open parachute gives, 0.5 against 1.0. While the bot falls,
// its body parts stay kinematic and carry the tag "AIhitbox".
TEST_F(Skydive, AHighBotFallsFlatAndHidesItsParachute) {
  Floor();
  auto* bot = Drop({0, 400, 0});
  Step(2);
  EXPECT_EQ(bot->_Playeranimatestate, State::Fly);
  EXPECT_EQ(bot->Parachuteobj->transform().localScale(), vec3::kZero);
  EXPECT_FLOAT_EQ(bot->_Playerrigidbody->drag(), 0.5f);
  for (const auto& part : bot->_Allbodyparts) {
    EXPECT_TRUE(part->isKinematic());
    EXPECT_EQ(part->gameObject()->tag(), "AIhitbox");
  }
}

TEST_F(Skydive, ATouchdownMakesOneGroundBotOfItsSquadAndSendsEveryBotToThePlayer) {
  // The health of 80 differs from the default of 100, so finding 80 on the ground bot later shows
  // that it came from the level's table.
  StartLevel(4, 80);
  Floor();
  auto* bot = Drop({0, 20, 0}, 3);
  // Set before any time passes, because the ground bot takes its team from this value at
  // touchdown.
  bot->GetComponent<bots::CreateAIplayer>()->_Currentplayerteamtype =
      bots::CreateAIplayer::PlayerTeam::AIplayerTeam2;
  RunFor(6.0f);
  EXPECT_EQ(bot->Created, 1);
  EXPECT_FALSE(bot->gameObject()->activeSelf());
  ASSERT_EQ(CountNamed("Character3"), 1);
  auto* ground = GameObject::Find("Character3")->GetComponent<AIproperties>();
  EXPECT_EQ(ground->AIteamtype, AIproperties::Teamtype::AIteam2);
  EXPECT_FLOAT_EQ(ground->_Healthscriptref->health, 80.0f);
  EXPECT_EQ(ground->_Basescriptref->idleBehaviour(), IdleBehaviour::kMoveToKeyObject);
  // A second contact makes no second bot.
  Collision contact;
  contact.gameObjectRef = GameObject::Find("Floor");
  bot->OnCollisionEnter(contact);
  EXPECT_EQ(CountNamed("Character3"), 1);
}

// The second slab has its top at height 8 and is 6 wide, directly below a bot dropped from 14.
// Three seconds must leave the bot active and without a ground bot made.
TEST_F(Skydive, RoofCollisionsNeitherLandTheBotNorEndItsFall) {
  Floor();
  Floor(8.0f, 3.0f, /*layer=*/31);  // a small roof on layer 31
  auto* bot = Drop({0, 14, 0});
  RunFor(3.0f);
  EXPECT_EQ(bot->Created, 0);
  EXPECT_TRUE(bot->gameObject()->activeSelf());
  EXPECT_NE(bot->_Playeranimatestate, State::Createplayer);
  // Both slabs are named "Floor", so the name alone cannot pick the roof. The loop finds it by its
  // layer, and the contact is then delivered by hand to test the handler without relying on
  // physics.
  Collision roof;
  roof.gameObjectRef = GameObject::Find("Floor");
  for (GameObject* o : Engine::Current().AllObjects()) {
    if (o->layer() == 31) roof.gameObjectRef = o;
  }
  bot->OnCollisionEnter(roof);
  EXPECT_EQ(bot->Created, 0);
}

// A roof (layer 31) neither lands a bot nor stops its fall; a bot that has come to rest on
// one is pushed off its edge, lands beside the house and fights from there.
TEST_F(Skydive, ABotCaughtOnARoofIsPushedOffItLandsAndFights) {
  StartLevel(4, 80);
  Floor();
  // The house is centred at 3 and 6 high, so its top is at 6. The roof adds 0.5 on that, ending at
  // 6.5, and its width of 10.6 overhangs the walls by 0.3 on each side.
  GameObject* house = Make("House");
  house->transform().SetPosition({0, 3.0f, 0});
  house->AddComponent<BoxCollider>()->SetSize({10, 6, 10});
  GameObject* roof = Make("Roof", &house->transform());
  roof->SetLayer(31);
  roof->transform().SetPosition({0, 6.25f, 0});
  roof->AddComponent<BoxCollider>()->SetSize({10.6f, 0.5f, 10.6f});
  // The colliders have just been placed and no step has run, so their positions are pushed to
  // physics before the navigation mesh is baked.
  Physics::SyncTransforms();
  NavMeshBuildSettings settings;
  settings.cellSize = 0.4f;
  ASSERT_TRUE(NavMesh::Bake(settings));
  // Gives the landed bot something to shoot at. It stands at x 22, well outside the house walls at
  // 5 and inside the floor's edge at 40, with its capsule reaching down to the ground.
  GameObject* enemy = Make("Enemy");
  enemy->transform().SetPosition({22, 0.9f, 1});
  enemy->AddComponent<CapsuleCollider>()->SetHeight(1.8f);
  enemy->AddComponent<AITarget>()->teamNumber = 0;

  auto* bot = Drop({1.5f, 12, 0.5f});
  // Two phases: after 4 seconds the bot must still rest near 7.4, just above the roof's top of
  // 6.5, and by 10 seconds it must have been pushed off and landed.
  RunFor(4.0f);
  EXPECT_EQ(bot->Created, 0) << "resting on the roof";
  EXPECT_NEAR(bot->transform()->position().y, 7.4f, 0.5f);
  RunFor(6.0f);
  ASSERT_EQ(bot->Created, 1);
  GameObject* landed = GameObject::Find("Character1");
  ASSERT_NE(landed, nullptr);
  auto* ground = landed->GetComponent<AIproperties>();
  RunFor(10.0f);
  EXPECT_TRUE(ground->_Thisagent->isOnNavMesh());
  EXPECT_LT(ground->transform()->position().y, 1.0f) << "on the ground, not on the roof";
  EXPECT_GT(ground->_Gunscript->shotsFired(), 0);
}

// The bounds are not symmetric: x is held between -1100 and 2000, and a z of 900 comes back to
// 650. Only the sideways position is held, so the height must go on dropping.
TEST_F(Skydive, ABotPushedBeyondTwoThousandIsHeldThereWhileItKeepsFalling) {
  auto* bot = Drop({2100, 300, 0});
  Step();
  EXPECT_FLOAT_EQ(bot->transform()->position().x, 2000.0f);
  const float y = bot->transform()->position().y;
  Step(10);
  EXPECT_FLOAT_EQ(bot->transform()->position().x, 2000.0f);
  EXPECT_LT(bot->transform()->position().y, y);
  auto* low = Drop({-1500, 300, 900});
  Step();
  EXPECT_FLOAT_EQ(low->transform()->position().x, -1100.0f);
  EXPECT_FLOAT_EQ(low->transform()->position().z, 650.0f);
}

// With 30 health, the first hit of 20 leaves 10 and the second kills. The level's count of living
// enemies goes from 4 to 3, while Noofenemiesdead stays at 0.
TEST_F(Skydive, AFrozenBotShotDownBecomesAFreeRagdollAndCountsOnlyAsAKill) {
  StartLevel(4, 30);
  auto* bot = Drop({0, 300, 0});
  Step();
  EXPECT_EQ(bot->Health, 30);
  bot->CheckHealth(20);
  EXPECT_FALSE(bot->IsDead);
  bot->CheckHealth(20);
  EXPECT_TRUE(bot->IsDead);
  EXPECT_EQ(UIcontrol::Noofenemieskilled, 1);
  EXPECT_EQ(UIcontrol::Noofenemiesdead, 0);
  EXPECT_EQ(UIcontrol::Numberofenemiesalive, 3);
  // One step passes before the root's Rigidbody is gone. From then on the parts are no longer
  // kinematic and fall by themselves, more than 3 units within a second.
  Step();
  EXPECT_EQ(bot->GetComponent<Rigidbody>(), nullptr);
  const float y = bot->_Allbodyparts[0]->transform()->position().y;
  for (const auto& part : bot->_Allbodyparts) {
    EXPECT_FALSE(part->isKinematic());
    EXPECT_TRUE(part->GetComponent<Collider>()->enabled());
  }
  RunFor(1.0f);
  EXPECT_LT(bot->_Allbodyparts[0]->transform()->position().y, y - 3.0f);
  // A hit on a dead bot must not raise the kill count a second time.
  bot->CheckHealth(20);
  EXPECT_EQ(UIcontrol::Noofenemieskilled, 1);
}

// ---------------------------------------------------------------- the helicopter's waves

class Waves : public BotWorld {
 protected:
  std::vector<int> squads;  // of every bot dropped, in order
  int counted = 0;          // bots dropped so far

  // The base set-up goes first because it registers the full templates, and these follow under the
  // same names. Each makes a root object "Drop" that holds just the squad and stays where it was
  // put.
  void SetUp() override {
    BotWorld::SetUp();
    for (int n = 1; n <= 10; ++n) {
      Resources::Register("InitialCharacter" + std::to_string(n), [] {
        GameObject* bot = CreateGameObject("Drop");
        bot->AddComponent<bots::CreateAIplayer>();
        return bot;
      });
    }
  }
  bots::CreateAIfromchopper* Chopper() {
    BuildScope scope;
    GameObject* chopper = Make("Chopper");
    auto* spawner = chopper->AddComponent<bots::CreateAIfromchopper>();
    for (int i = 0; i < 2; ++i) spawner->Points.emplace_back(Make("Point", &chopper->transform()));
    return spawner;
  }
  // Drops until the wave is over; returns how many bots it dropped.
  int RunWave() {
    // Twenty seconds cover a whole wave. The tag "Counted" keeps a bot from entering the squad
    // list twice when later waves are run.
    RunFor(20.0f);
    for (GameObject* o : Engine::Current().AllObjects()) {
      auto* maker = o->GetComponent<bots::CreateAIplayer>();
      if (!maker || o->name() != "Drop" || o->CompareTag("Counted")) continue;
      o->SetTag("Counted");
      squads.push_back(static_cast<int>(maker->_Currentplayerteamtype));
    }
    // The count is a running total, so the wave is the difference: 15 before and 16 now means one
    // bot dropped.
    const int before = counted;
    counted = CountNamed("Drop");
    return counted - before;
  }
};

TEST_F(Waves, LevelsGetWavesOfFifteenAndTheRestLater) {
  // Each row ends in 0 to show that a further call for a wave drops nothing once the level's
  // enemies are used up. For 40 enemies the waves are 15, 15 and 10.
  const std::pair<int, std::vector<int>> table[] = {
      {15, {15, 0}}, {16, {15, 1, 0}}, {40, {15, 15, 10, 0}}, {4, {4, 0}}};
  for (const auto& [enemies, waves] : table) {
    StartLevel(enemies);
    auto* chopper = Chopper();
    std::vector<int> dropped{RunWave()};
    for (size_t w = 1; w < waves.size(); ++w) {
      chopper->ResetChopperForMorePlayers();
      dropped.push_back(RunWave());
    }
    EXPECT_EQ(dropped, waves) << enemies << " enemies";
    EXPECT_EQ(battle::Published<battle::HelicopterLink>::Get(), chopper);
    // Clears the world between rows; the step lets the destruction take effect. The total must
    // return to 0 too, or the next row's first wave of 15 would be reckoned as 15 - 15 = 0.
    for (GameObject* o : Engine::Current().AllObjects()) {
      if (o->transform().parent() == nullptr) Destroy(o);
    }
    Step();
    counted = 0;
  }
}

TEST_F(Waves, ThePlayersJumpSpeedsTheHelicopterUpAndStopsItTenSecondsLater) {
  StartLevel(20);
  auto* chopper = Chopper();
  player::Playerflycontroller* diver = nullptr;
  {
    BuildScope scope;
    diver = Make("Diver")->AddComponent<player::Playerflycontroller>();
    diver->Chopper = chopper->gameObject();
  }
  diver->Chopperspeedafterjump = 5.0f;
  diver->Flynow();
  EXPECT_FLOAT_EQ(chopper->Speed, 5.0f);
  // Checked on both sides of the ten seconds: still moving at 9.5, stopped at 10.5.
  RunFor(9.5f);
  EXPECT_TRUE(chopper->Movechopper);
  RunFor(1.0f);
  EXPECT_FALSE(chopper->Movechopper);
}

// Eighteen enemies make waves of 15 and 3. The first wave has an odd size and ends on squad 1, so
// the second must begin with squad 2 instead of starting over.
TEST_F(Waves, SquadsAlternateAcrossWaves) {
  StartLevel(18);
  auto* chopper = Chopper();
  RunWave();
  chopper->ResetChopperForMorePlayers();
  RunWave();
  ASSERT_EQ(squads.size(), 18u);
  for (size_t i = 0; i < squads.size(); ++i) EXPECT_EQ(squads[i], i % 2 == 0 ? 1 : 2) << i;
}

TEST_F(Waves, TheHelicopterFliesAheadAndReturnsForTheNextWave) {
  StartLevel(20);
  auto* chopper = Chopper();
  const Vector3 start = chopper->transform()->position();
  EXPECT_TRUE(chopper->Movechopper);
  Step(2);
  const float z = chopper->transform()->position().z;
  Step(10);
  EXPECT_NEAR(chopper->transform()->position().z - z, 2.0f * 10, 1e-3f);  // 2 m per step
  // Changed so that the reset has something to undo: the speed must be 2 again afterwards.
  chopper->Speed = 8.0f;
  RunFor(20.0f);
  // Marks the first wave's bots, so that the untagged ones found after the reset belong to the new
  // wave. No step runs in between, so the reset itself drops that first bot.
  for (GameObject* o : Engine::Current().AllObjects()) {
    if (o->name() == "Drop") o->SetTag("Counted");
  }
  chopper->ResetChopperForMorePlayers();
  EXPECT_EQ(chopper->transform()->position(), start);
  EXPECT_FLOAT_EQ(chopper->Speed, 2.0f);
  // The new wave's first bot drops there as well, not where the helicopter had got to.
  int fresh = 0;
  for (GameObject* o : Engine::Current().AllObjects()) {
    if (o->name() != "Drop" || o->CompareTag("Counted")) continue;
    ++fresh;
    EXPECT_LT(Distance(o->transform().position(), start), 1.0f);
  }
  EXPECT_EQ(fresh, 1);
}

// The bot at 100 is beyond the limit, so its icon is pulled in to 38 along the same direction. At
// (10, 0, 20) it is about 22.4 away and the icon sits exactly on it.
TEST_F(BotWorld, TheMapIconStaysWithinThirtyEightUnitsOfThePlayer) {
  StartLevel(4);
  Step();
  AIproperties* bot = GroundBot(1, AIproperties::Teamtype::AIteam1, {100, 0, 0});
  auto* map = bot->GetComponent<bots::CheckMapobject>();
  EXPECT_EQ(map->Iconobj->GetComponent<Renderer>()->material().color, (Color{1, 0, 0, 1}));
  GameObject* hero = Make("Hero");
  map->Playerobj = hero;
  Step();
  EXPECT_NEAR(Distance(map->Iconobj->transform().position(), Vector3(38, 0, 0)), 0.0f, 1e-3f);
  bot->transform()->SetPosition({10, 0, 20});
  Step();
  EXPECT_NEAR(Distance(map->Iconobj->transform().position(), Vector3(10, 0, 20)), 0.0f, 1e-2f);
}

}  // namespace bots_test
