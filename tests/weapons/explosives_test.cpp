/*
 * Drives grenades, rockets and their blasts through a stepped world and reads what a recording
 * owner or a fake skydiver was told about each hit. The fixture puts a pool and a ground box in
 * place before a test runs; throwers and launchers then draw their grenades, rockets and
 * explosions from that pool. A typical test builds its bots, steps once, triggers the throw or
 * shot, and uses RunFor to stop just before and just after a fuse ends. Damage is judged by the
 * recorded hits, their order and the box they came through, while pooled objects are judged by
 * being switched off.
 */
#include <gtest/gtest.h>

#include "platform/anim/animator.h"
#include "platform/squadai/ai_health.h"
#include "player/playercontroller.h"
#include "weapons/explosives.h"
#include "weapons_fixture.h"

namespace weapons_test {
namespace {

using weapons::Checkexplosion;
using weapons::Poolmanager;
using weapons::Projectile;
using weapons::ProjectileDestoy;
using weapons::ThrowGrenade;

// Holds plain pointers to objects that live in the test's engine. A test that destroys the pool,
// as the one without a pool does, must not touch the pool member afterwards.
class Explosives : public WeaponsWorld {
 protected:
  Poolmanager* pool = nullptr;
  GameObject* ground = nullptr;

  void SetUp() override {
    WeaponsWorld::SetUp();
    pool = weapons::MakePool(Make("Pool"));
    // With its centre at y = -0.5 and a height of 1, the box has its top at y = 0, the height at
    // which the tests stand their bots.
    ground = MakeTarget("Ground", "Ground", {0, -0.5f, 0}, nullptr, {200, 1, 200});
  }

  // A standing bot at `at`: a body box and a neck-and-head box above it.
  struct Bot {
    // The pointers are not owning: once root is destroyed, its two boxes go with it and the Bot
    // must be dropped.
    GameObject* root;
    GameObject* body;
    GameObject* neck;
    RecordingOwner* owner;
  };
  // The body box spans y 0.4 to 1.6 and the neck box 1.65 to 2.05 above `at`, so they never
  // overlap and a level shot at height 1 meets only the body. The neck's name is a parameter
  // because area damage depends on it.
  Bot MakeStandingBot(const Vector3& at, const std::string& neckName = "NeckHead") {
    Bot bot;
    bot.root = Make("Bot");
    bot.root->transform().SetPosition(at);
    bot.body = MakeTarget("Body", "HitBox", at + Vector3(0, 1, 0), &bot.root->transform(),
                          {0.6f, 1.2f, 0.4f});
    bot.neck = MakeTarget(neckName, "HitBox", at + Vector3(0, 1.85f, 0), &bot.root->transform(),
                          {0.3f, 0.4f, 0.3f});
    bot.owner = MakeBot(bot.root, {bot.body, bot.neck});
    return bot;
  }

  GameObject* Launcher(const Vector3& at, const Vector3& forward) {
    GameObject* barrel = Make("BarrelEnd");
    barrel->transform().SetPosition(at);
    barrel->transform().SetForward(forward);
    auto* projectile = barrel->AddComponent<Projectile>();
    // The projectile's own object serves as the barrel end, so the position and forward set above
    // are where the rocket starts and the way it flies.
    projectile->barrelEnd = &barrel->transform();
    return barrel;
  }
};

TEST_F(Explosives, AThrownGrenadeFromThePoolExplodesAfterItsFuseAndHurtsNearbyBotsOnce) {
  Bot near = MakeStandingBot({4, 0, 6});
  Bot far = MakeStandingBot({40, 0, 6});
  GameObject* hand = Make("Hand");
  hand->transform().SetPosition({0, 1.5f, 0});
  hand->transform().SetForward({0, 1, 0});  // straight up: it comes down beside us
  ThrowGrenade* thrower = nullptr;
  {
    BuildScope scope;
    thrower = weapons::MakeGrenadeThrower(nullptr, &hand->transform());
  }
  Step();
  thrower->gameObject()->SetActive(true);
  // Read with no Step in between, so switching the thrower on must itself take the grenade from
  // the pool.
  GameObject* grenade = thrower->gren.get();
  ASSERT_NE(grenade, nullptr);
  RunFor(0.5f);
  EXPECT_FALSE(thrower->gameObject()->activeSelf()) << "the thrower is off before the next throw";
  EXPECT_GT(grenade->transform().position().y, 5.0f) << "thrown along the release point's forward";
  RunFor(2.3f);
  EXPECT_TRUE(grenade->activeSelf()) << "the fuse is 3 s";
  EXPECT_TRUE(near.owner->hits.empty());
  RunFor(0.4f);
  EXPECT_FALSE(grenade->activeSelf());
  // Both boxes of the near bot are close to the blast, yet a single hit is expected: damage goes
  // out per bot, not per box. ASSERT stops the test here, because the lines below index hits[0].
  ASSERT_EQ(near.owner->hits.size(), 1u) << "once, through the neck-and-head box";
  EXPECT_EQ(near.owner->hits[0].box, "NeckHead");
  EXPECT_FLOAT_EQ(near.owner->hits[0].damage.amount, 30.0f);
  EXPECT_TRUE(near.owner->hits[0].damage.causedByGrenade) << "the player's own grenade";
  EXPECT_FALSE(near.owner->hits[0].damage.shotByPlayer);
  EXPECT_TRUE(far.owner->hits.empty());
  // Explosions are reused, so a flag left set on the pooled object would carry over into a later
  // blast.
  EXPECT_FALSE(pool->Allbulletobjects[weapons::pool::kGrenadeExplosion]
                   .Objectpool[0]
                   ->GetComponent<Checkexplosion>()
                   ->CheckDamamagebyplayer);
}

// Each row changes one thing about the bot, either the name of its neck box or its health, and
// leaves its distance from the blast alone. A renamed neck or zero health blocks the damage; a
// missing health component does not.
TEST_F(Explosives, OnlyLiveBotsWithAnUncountedNeckTakeAreaDamage) {
  struct Case {
    const char* what;
    const char* neckName;
    float health;  // < 0: no health component
    bool damaged;
  };
  const Case cases[] = {
      {"a live bot", "NeckHead", 100, true},
      {"a bot whose headshot was counted", "NeckHeadshot", 100, false},
      {"a dead bot", "NeckHead", 0, false},
      {"a practice target without health", "NeckHead", -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bot bot = MakeStandingBot({3, 0, 3}, c.neckName);
    // Rows with a negative health add no component at all, which is a different case from a
    // component holding 0.
    if (c.health >= 0) bot.root->AddComponent<AIHealth>()->health = c.health;
    // The recording owner stays the boxes' owner: the health only answers "alive?".
    for (GameObject* part : {bot.body, bot.neck}) {
      part->GetComponent<HitBox>()->SetOwner(bot.owner, bot.owner);
    }
    Step();
    GameObject* blast = pool->GetPoolobject(weapons::pool::kGrenadeExplosion);
    ASSERT_NE(blast, nullptr);
    blast->transform().SetPosition({0, 1, 0});
    // The check is called by hand and the blast switched off again before a frame runs, so the
    // result comes from this one call and not from the blast's own timed check.
    blast->GetComponent<Checkexplosion>()->CheckPlayer();
    EXPECT_EQ(!bot.owner->hits.empty(), c.damaged);
    blast->SetActive(false);
    // The next row puts its bot on the same spot, so this one has to be gone first; the Step lets
    // the destruction take effect.
    platform::Destroy(bot.root);
    Step();
  }
}

// The rocket flies level at height 1 into the body box, yet the first record comes from the neck:
// the blast deals 100 with no force, then the contact deals 100 with force 40, so the bot takes
// 200 in total. Swapping the two steps would break the indexes used here.
TEST_F(Explosives, ARocketThatStrikesABotDealsTheAreaDamageAndThenTheDirectHit) {
  Bot bot = MakeStandingBot({0, 0, 12});
  GameObject* barrel = Launcher({0, 1, 0}, {0, 0, 1});
  Step();
  barrel->GetComponent<Projectile>()->FireNow();
  // The pointer is taken right after firing and stays usable after the explosion, since a spent
  // rocket is switched off and not destroyed.
  GameObject* rocket = barrel->GetComponent<Projectile>()->rocketInstance->gameObject();
  RunFor(1.0f);
  EXPECT_FALSE(rocket->activeSelf()) << "exploded on contact";
  ASSERT_EQ(bot.owner->hits.size(), 2u);
  EXPECT_EQ(bot.owner->hits[0].box, "NeckHead");
  EXPECT_FLOAT_EQ(bot.owner->hits[0].damage.amount, 100.0f);
  EXPECT_FLOAT_EQ(bot.owner->hits[0].damage.force, 0.0f);
  EXPECT_EQ(bot.owner->hits[1].box, "Body");
  EXPECT_FLOAT_EQ(bot.owner->hits[1].damage.amount, 100.0f);
  EXPECT_FLOAT_EQ(bot.owner->hits[1].damage.force, 40.0f);
  for (const auto& h : bot.owner->hits) EXPECT_TRUE(h.damage.causedByGrenade);
  EXPECT_EQ(CountNamed("Rocketexplosion"), 1);
}

// The damage goes to the component on the box's parent as a whole number. Exactly one entry is
// expected, so the blast must not add a second one for a bot in the air.
TEST_F(Explosives, ARocketStrikingAFallingBotHandsItTheDirectDamage) {
  GameObject* root = Make("Skydiver");
  auto* skydiver = root->AddComponent<FakeSkydiver>();
  MakeTarget("Part", "AIhitbox", {0, 1, 10}, &root->transform());
  GameObject* barrel = Launcher({0, 1, 0}, {0, 0, 1});
  Step();
  barrel->GetComponent<Projectile>()->FireNow();
  RunFor(1.0f);
  ASSERT_EQ(skydiver->damages.size(), 1u);
  EXPECT_EQ(skydiver->damages[0], 100);
}

TEST_F(Explosives, ARocketTakenFromThePoolASecondTimeHasAFullFuse) {
  // With room for one rocket, the second FireNow has to hand out the one already used, which is
  // the case under test.
  pool->Allbulletobjects[weapons::pool::kRocket].Maximumvalue = 1;
  GameObject* barrel = Launcher({0, 50, 0}, {0, 1, 0});  // into the empty sky
  Step();
  auto* launcher = barrel->GetComponent<Projectile>();
  launcher->FireNow();
  GameObject* rocket = launcher->rocketInstance->gameObject();
  RunFor(1.9f);
  EXPECT_TRUE(rocket->activeSelf());
  RunFor(0.2f);
  EXPECT_FALSE(rocket->activeSelf()) << "the 2 s fuse ran out";
  // The first flight ran its countdown out. Unless the countdown is restored when the rocket is
  // taken again, this flight would end at once instead of lasting past 1.9 s.
  launcher->FireNow();
  ASSERT_EQ(launcher->rocketInstance->gameObject(), rocket) << "the same rocket again";
  EXPECT_FLOAT_EQ(rocket->GetComponent<ProjectileDestoy>()->countdown, 2.0f);
  // Checked before any frame runs, so the rocket must be moved from where its first flight ended,
  // high above, back to the barrel at y = 50 during FireNow itself.
  EXPECT_NEAR(rocket->transform().position().y, 50.0f, 0.01f) << "placed at the barrel";
  RunFor(1.9f);
  EXPECT_TRUE(rocket->activeSelf());
}

TEST_F(Explosives, WithoutAPoolNoRocketOrGrenadeAppearsAndNothingBreaks) {
  platform::Destroy(pool->gameObject());
  // The Step completes the destruction, so the launcher and thrower made below find no pool.
  Step();
  GameObject* barrel = Launcher({0, 1, 0}, {0, 0, 1});
  barrel->GetComponent<Projectile>()->FireNow();
  EXPECT_FALSE(barrel->GetComponent<Projectile>()->rocketInstance);
  ThrowGrenade* thrower = weapons::MakeGrenadeThrower(nullptr, &barrel->transform());
  thrower->gameObject()->SetActive(true);
  EXPECT_FALSE(thrower->gren);
  // The thrower still has to switch itself off when it got no grenade; left on, a later
  // SetActive(true) would change nothing and start no throw.
  RunFor(0.3f);
  EXPECT_FALSE(thrower->gameObject()->activeSelf());
}

}  // namespace
}  // namespace weapons_test

namespace weapons_test {
namespace {

// The first two rows sit half a metre either side of the 11 m reach: at 10.5 m the player drops
// from 100 to 70, at 11.5 m nothing is lost. The last row is well inside, at 5 m, so only the
// final kill flag can explain the untouched 100.
TEST_F(Explosives, ThePlayerWithinElevenMetresOfABlastTakesThirtyUnlessTheFinalKillRuns) {
  struct Case {
    const char* what;
    float distance;
    bool finalKill;
    float hitpointsAfter;
  };
  const Case cases[] = {
      {"close", 10.5f, false, 70.0f},
      {"just out of reach", 11.5f, false, 100.0f},
      {"close during the final kill", 5.0f, true, 100.0f},
  };
  GameObject* groundPlayer = nullptr;
  // This local hides the fixture's ground box of the same name; inside this test `ground` means
  // the player.
  player::playercontroller* ground = nullptr;
  {
    BuildScope scope;
    groundPlayer = Make("Groundplayer");
    ground = groundPlayer->AddComponent<player::playercontroller>();
    ground->Playercamanim = groundPlayer->AddComponent<Animator>();
  }
  Step();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One player serves the three rows, so health, flag and trigger are reset each time. Without
    // that, the Shake set by the first row would still be set in the second, where none is
    // expected.
    ground->hitpoints = 100.0f;
    ground->Finalbulletnow = c.finalKill;
    ground->Playercamanim->ResetTrigger("Shake");
    groundPlayer->transform().SetPosition({c.distance, 0, 0});
    GameObject* blast = pool->GetPoolobject(weapons::pool::kGrenadeExplosion);
    ASSERT_NE(blast, nullptr);
    blast->transform().SetPosition({0, 0, 0});
    // A frame lasts 0.02 s, so one Step is enough to pass the 0.01 s delay. The blast must already
    // be at its place by then.
    Step();  // the blast checks 0.01 s after it appears
    EXPECT_FLOAT_EQ(ground->hitpoints, c.hitpointsAfter);
    // The camera shake is tied to the damage: it is expected exactly in the rows where health was
    // lost.
    EXPECT_EQ(ground->Playercamanim->IsTriggerSet("Shake"), c.hitpointsAfter < 100.0f);
    blast->SetActive(false);
  }
}

}  // namespace
}  // namespace weapons_test
