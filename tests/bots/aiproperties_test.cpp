/*
 * Exercises ground bots from spawning to death: teams, damage, kill counting, freezing, bullets
 * and the player alert. Most tests start a level, step once, spawn bots with GroundBot and then
 * strike a named hit box. A death feeds the static tallies on UIcontrol, where kills and deaths
 * are separate numbers, and reaching the kill target schedules the complete page. Tests set up a
 * near-win by writing those tallies directly.
 */
#include <gtest/gtest.h>

#include "bot_fixture.h"
#include "platform/core/log.h"

namespace bots_test {

using Team = AIproperties::Teamtype;
using Bullet = AIproperties::Bullettype;

TEST(AIpropertiesTable, EveryBulletTypeTakesItsPoolEntryAndOtherValuesNone) {
  // The entries have gaps, running from 0 to 8 and then 11, 19 and 20, so a new type needs its own
  // row instead of the next number.
  const std::pair<Bullet, int> table[] = {
      {Bullet::Rifle, 0},         {Bullet::Smg, 2},          {Bullet::Sniper, 3},
      {Bullet::Shotgun, 1},       {Bullet::Missile2, 11},    {Bullet::Dualbullet1, 4},
      {Bullet::Dualbullet2, 5},   {Bullet::Laserbullet, 6},  {Bullet::Sixbulletset, 7},
      {Bullet::Eightbullet, 19},  {Bullet::Machinebullet, 8}, {Bullet::DroneDualbullet, 20}};
  for (auto [type, entry] : table) EXPECT_EQ(AIproperties::PoolEntryOf(type), entry);
  // A value without a type must give an empty optional. Falling back to 0 would hand out the Rifle
  // entry.
  EXPECT_FALSE(AIproperties::PoolEntryOf(static_cast<Bullet>(12)).has_value());
  EXPECT_FALSE(AIproperties::PoolEntryOf(static_cast<Bullet>(-1)).has_value());
}

TEST_F(BotWorld, SetTeamsNowGivesEachSquadItsTeamNumbersAndFlags) {
  StartLevel(4);
  Step();
  AIproperties* first = GroundBot(1, Team::AIteam1);
  AIproperties* second = GroundBot(2, Team::AIteam2);
  AIproperties* friendly = GroundBot(3, Team::Playerteam);
  const int friendlyTeam = friendly->_Targetscriptref->teamNumber;
  EXPECT_EQ(first->_Targetscriptref->teamNumber, 2);
  EXPECT_EQ(first->_Targetscriptref->alliedTeams, std::vector<int>({2}));
  // Each AI squad lists the other's number as an enemy: 2 has 1 in its list, and 1 has 2. The
  // vectors are compared element by element, so the order counts as well.
  EXPECT_EQ(first->_Targetscriptref->enemyTeams, std::vector<int>({1, 0, 3}));
  EXPECT_EQ(second->_Targetscriptref->teamNumber, 1);
  EXPECT_EQ(second->_Targetscriptref->enemyTeams, std::vector<int>({0, 2, 3}));
  for (AIproperties* bot : {first, second}) {
    EXPECT_TRUE(bot->_Gunscript->IsAITeam);
    EXPECT_TRUE(bot->CheckIsAIteam());
    for (const char* part : {"Hips", "Spine", "NeckHead"}) EXPECT_TRUE(Box(bot, part)->IsAITeam) << part;
  }
  EXPECT_FALSE(friendly->CheckIsAIteam());
  EXPECT_FALSE(Box(friendly, "Spine")->IsAITeam);
  EXPECT_EQ(friendly->_Targetscriptref->teamNumber, friendlyTeam);
  // The player-team bot is registered too, so the size is the number of bots and not of enemies.
  EXPECT_EQ(ui->AllAIagents.size(), 3u);
}

// The ground templates are made with health 60, so their bullets do 3 (a twentieth) however
// much health the level then gives the bot.
TEST_F(BotWorld, TheBulletDamageIsATwentiethOfTheTemplatesHealthWhateverTheLevelHealth) {
  StartLevel(4, /*health=*/150);
  Step();
  GameObject* skydiver = Instantiate(Resources::Load("InitialCharacter4"), {0, 300, 0});
  auto* maker = skydiver->GetComponent<bots::CreateAIplayer>();
  maker->_Currentplayerteamtype = bots::CreateAIplayer::PlayerTeam::AIplayerTeam2;
  GameObject* bot = maker->Createplayernow();
  ASSERT_NE(bot, nullptr);
  auto* properties = bot->GetComponent<AIproperties>();
  EXPECT_EQ(properties->AIteamtype, Team::AIteam2);
  // A twentieth of the level's health would be 150 / 20 = 7.5; getting 3 shows that the template's
  // 60 was used.
  EXPECT_FLOAT_EQ(properties->Damagevalue, 3.0f);
  EXPECT_FLOAT_EQ(properties->_Gunscript->Applydamagevalue, 3.0f);
  EXPECT_FLOAT_EQ(properties->_Healthscriptref->health, 150.0f);
  EXPECT_EQ(maker->Healthvalue, 150);
  EXPECT_EQ(properties->_Gunscript->Bullettypevalue, 1);  // template 4 fires shotgun shells
}

TEST_F(BotWorld, TheFinalShotLeavesTheVictimStandingUntilItsDeathStepRuns) {
  StartLevel(4, 60, /*target=*/1);
  Step();
  AIproperties* bot = GroundBot(2, Team::AIteam1);
  // With a target of 1 this is the winning kill. It is counted at once, but the death is held
  // back: the bot becomes the player's finalVictim, its body stays kinematic and the death tally
  // stays at 0.
  Box(bot, "NeckHead")->Damage(40, 50, vec3::kForward, /*shotByPlayer=*/true, false);
  EXPECT_EQ(UIcontrol::Noofenemieskilled, 1);
  EXPECT_EQ(player->finalVictim, bot);
  EXPECT_FALSE(bot->Isdead());
  EXPECT_EQ(UIcontrol::Noofenemiesdead, 0);
  EXPECT_TRUE(Box(bot, "Spine")->GetComponent<Rigidbody>()->isKinematic());
  // Runs the held-back step by hand. It adds the death, releases the body to physics and takes the
  // bot off the agent list, but must not count the kill again.
  UIcontrol::ProcessBotDeath(*bot, false);  // the final-kill bullet lands
  EXPECT_TRUE(bot->Isdead());
  EXPECT_EQ(UIcontrol::Noofenemiesdead, 1);
  EXPECT_EQ(UIcontrol::Noofenemieskilled, 1);
  EXPECT_FALSE(Box(bot, "Spine")->GetComponent<Rigidbody>()->isKinematic());
  EXPECT_TRUE(ui->AllAIagents.empty());
}

TEST_F(BotWorld, AGrenadeKillingTwoBotsWithOneKillMissingCompletesOnceAndNeverFails) {
  StartLevel(2, 60, /*target=*/2);
  Step();
  // One of the two required kills is already credited, so the first grenade death wins the level.
  // The second still has to raise the deaths to 2 without taking the kills to 3.
  UIcontrol::Noofenemieskilled = 1;
  AIproperties* a = GroundBot(1, Team::AIteam1);  // plays a death animation
  AIproperties* b = GroundBot(2, Team::AIteam2);
  log::Capture capture;
  for (AIproperties* bot : {a, b}) Box(bot, "Spine")->Damage(200, 30, vec3::kUp, false, /*grenade=*/true);
  EXPECT_EQ(UIcontrol::Noofenemieskilled, 2) << "the second death comes after the win";
  EXPECT_EQ(UIcontrol::Noofenemiesdead, 2);
  EXPECT_TRUE(a->Isdead() && b->Isdead());
  // No time passes after the deaths, so the test looks at which page is scheduled and not at which
  // is shown.
  EXPECT_TRUE(ui->IsInvoking(&UIcontrol::ShowLevelComplete));
  EXPECT_FALSE(ui->IsInvoking(&UIcontrol::ShowLevelFail));
  // The animated death.
  EXPECT_TRUE(a->AIanim->GetBool("Dead"));
  // Any of the four death triggers is accepted, so the test doesn't depend on which one was
  // picked.
  bool deadTrigger = false;
  for (const auto& t : a->AIanim->triggerHistory()) {
    deadTrigger = deadTrigger || t.name == "Dead1" || t.name == "Dead2" || t.name == "Dead3" || t.name == "Dead4";
  }
  EXPECT_TRUE(deadTrigger);
  EXPECT_TRUE(capture.Contains("Exist in dead trigger..."));
  EXPECT_TRUE(a->Botdeadparticle->activeSelf());
  EXPECT_TRUE(a->GetComponent<bots::CheckMapobject>()->DontChecknow);
}

TEST_F(BotWorld, APlayerTeamBotKilledByThePlayersGrenadeCountsAsAKill) {
  StartLevel(4, 60, 5);
  Step();
  AIproperties* friendly = GroundBot(3, Team::Playerteam);
  Box(friendly, "Spine")->Damage(500, 10, vec3::kUp, false, true);
  EXPECT_EQ(UIcontrol::Noofenemieskilled, 1);
  EXPECT_EQ(UIcontrol::Noofenemiesdead, 1);
  // The same kind of bot dies by a bullet this time. The death tally rises to 2 while the kills
  // stay at 1, so only the grenade earned credit.
  AIproperties* shotFriend = GroundBot(3, Team::Playerteam);
  Box(shotFriend, "Spine")->Damage(500, 10, vec3::kUp, true, false);  // a player's bullet
  EXPECT_EQ(UIcontrol::Noofenemieskilled, 1);
  EXPECT_EQ(UIcontrol::Noofenemiesdead, 2);
}

TEST_F(BotWorld, TheTenthAndTwentiethDeathsCallForMoreBotsOnlyInLevelsOfSixteenOrMore) {
  // 15 and 16 lie on either side of the limit. The target of 100 can't be reached with 20 deaths,
  // so no win interferes with the count.
  for (int enemies : {15, 16}) {
    StartLevel(enemies, 10, 100);
    auto* chopper = Make("Chopper")->AddComponent<FakeChopper>();
    Step();
    std::vector<int> wavesAfter;
    for (int death = 1; death <= 20; ++death) {
      AIproperties* bot = GroundBot(2, Team::AIteam1);
      Box(bot, "Spine")->Damage(100, 0, vec3::kUp, false, false);
      // The chopper's counter is cumulative and sampled after deaths 10 and 20: {1, 2} means one
      // new wave each time, {0, 0} none at all.
      if (death % 10 == 0) wavesAfter.push_back(chopper->waves);
    }
    if (enemies == 16) {
      EXPECT_EQ(wavesAfter, std::vector<int>({1, 2}));
    } else {
      EXPECT_EQ(wavesAfter, std::vector<int>({0, 0}));
    }
    // Clears this round's controller and chopper and steps once, so that the next level size
    // starts without them.
    Destroy(ui->gameObject());
    Destroy(chopper->gameObject());
    Step();
  }
}

TEST_F(BotWorld, FreezingABotStopsItsPartsAndResumingRestoresItsSpeed) {
  StartLevel(4);
  Step();
  AIproperties* bot = GroundBot(5, Team::AIteam1);
  bot->_Thisagent->SetSpeed(3.0f);
  // The speed has to be saved before it is zeroed, because resuming writes the saved 3.0 back to
  // the agent.
  ui->DisEngageallAgents();
  EXPECT_FLOAT_EQ(bot->StoreNavigationspeed, 3.0f);
  EXPECT_FLOAT_EQ(bot->_Thisagent->speed(), 0.0f);
  EXPECT_FALSE(bot->_Gunscript->enabled());
  EXPECT_FALSE(bot->_Targetscriptref->enabled());
  EXPECT_FALSE(bot->AIanim->enabled());
  ui->EnableEngageallAgents();
  EXPECT_FLOAT_EQ(bot->_Thisagent->speed(), 3.0f);
  EXPECT_TRUE(bot->_Gunscript->enabled());
  EXPECT_TRUE(bot->_Targetscriptref->enabled());
}

// The revive offer freezes every bot; one that lands meanwhile waits with them, and after
// the revive every bot walks at its own speed again (a second freeze saves no 0 either).
TEST_F(BotWorld, BotsThatLandOrAreFrozenTwiceDuringTheReviveOfferWalkOnAfterIt) {
  StartLevel(4);
  Step();
  AIproperties* early = GroundBot(1, Team::AIteam1, {0, 0, 0});
  early->_Thisagent->SetSpeed(3.0f);
  ui->ShowResuemPage();
  // The page has already stopped the early bot, so its current speed is 0 here. Saving that would
  // overwrite the 3.0, and the bot would stand still after Resumegame.
  ui->DisEngageallAgents();
  AIproperties* late = GroundBot(2, Team::AIteam2, {5, 0, 0});
  late->_Thisagent->SetSpeed(2.5f);
  Step();
  EXPECT_FALSE(late->_Gunscript->enabled()) << "a bot landing during the offer waits";
  ui->Resumegame();
  EXPECT_FLOAT_EQ(early->_Thisagent->speed(), 3.0f);
  EXPECT_GT(late->_Thisagent->speed(), 0.0f);
  EXPECT_TRUE(late->_Gunscript->enabled());
}

TEST_F(BotWorld, BotBulletsHurtOnlyAITeamHitBoxesAndRigidPartsTwice) {
  StartLevel(4);
  Step();
  AIproperties* shooter = GroundBot(2, Team::AIteam1, {0, 0, 0});
  AIproperties* enemy = GroundBot(2, Team::AIteam2, {0, 0, 10});
  AIproperties* friendly = GroundBot(2, Team::Playerteam, {5, 0, 10});
  Step();
  // Brings the colliders up to date with the bots' transforms, as the raycasts below would
  // otherwise test old positions.
  Physics::SyncTransforms();
  // Builds a real hit for OnBulletHit: the ray starts 3 units short of the spine on z and is 5
  // long, so it reaches past the spine's centre.
  auto hitOn = [](AIproperties* bot) {
    RaycastHit hit;
    const Vector3 at = Box(bot, "Spine")->transform()->position();
    EXPECT_TRUE(Physics::Raycast(at - Vector3(0, 0, 3), vec3::kForward, hit, 5.0f));
    return hit;
  };
  GameObject* bulletObject = Make("Bullet");
  auto* bullet = bulletObject->AddComponent<AIBullet>();
  bullet->Launch({0, 1.3f, 1}, vec3::kForward, 50, *shooter->_Gunscript, nullptr);
  const float damage = shooter->_Gunscript->Applydamagevalue;
  // With a damage of 0 the enemy check below would pass even if the bullet did nothing.
  ASSERT_GT(damage, 0.0f);
  const float before = enemy->_Healthscriptref->health;
  const float friendlyBefore = friendly->_Healthscriptref->health;
  shooter->OnBulletHit(*bullet, hitOn(enemy));
  // The spine carries a rigidbody as well as a hit box, so one bullet is applied twice: a damage
  // of 3 would cost 6 health.
  EXPECT_FLOAT_EQ(enemy->_Healthscriptref->health, before - 2 * damage);  // torso multiplier 1
  shooter->OnBulletHit(*bullet, hitOn(friendly));
  EXPECT_FLOAT_EQ(friendly->_Healthscriptref->health, friendlyBefore);
}

TEST_F(BotWorld, TheAlertTriggerTellsThePlayersRootOnly) {
  // Counts the alerts that reach its own object; the handler is registered in Awake, ahead of the
  // first trigger call.
  struct Listener : Component {
    int alerts = 0;
    void Awake() override {
      OnMessage("Alertplayernow", [this] { ++alerts; });
    }
  };
  GameObject* root = Make("PlayerRoot");
  auto* listener = root->AddComponent<Listener>();
  // The collider sits on a child and the listener on the root, so a count of 1 requires the
  // message to go up to the root. The other object has no link to that root, and its entry must
  // leave the count at 0.
  GameObject* body = Make("Body", &root->transform());
  body->SetLayer(10);
  auto* bodyCollider = body->AddComponent<BoxCollider>();
  GameObject* other = Make("Other");
  auto* otherCollider = other->AddComponent<BoxCollider>();
  auto* alert = Make("Alert")->AddComponent<bots::CheckAIplayeralert>();
  alert->OnTriggerEnter(*otherCollider);
  EXPECT_EQ(listener->alerts, 0);
  alert->OnTriggerEnter(*bodyCollider);
  EXPECT_EQ(listener->alerts, 1);
}

}  // namespace bots_test
