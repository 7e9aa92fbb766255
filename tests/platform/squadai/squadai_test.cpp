/*
 * Plays short scenes with armed soldiers in a stepped world and checks damage, target choice,
 * firing, bullet flight, movement, cover and formations. A test lays a floor and bakes the nav
 * mesh where soldiers must walk, makes the soldiers, changes their settings, then advances time
 * with Step or RunFor before it reads positions and health. Bullets and direct Damage calls on
 * head or torso both end in the soldier's one health component. FakeGame counts the shots and
 * deaths that pass through it.
 */
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "squad_fixture.h"

namespace squad_test {

TEST_F(SquadWorld, HitBoxDamageIsMultipliedAndTakenFromShieldsFirst) {
  Soldier s = MakeSoldier("Bot", {0, 0, 0}, 1, {2}, nullptr, nullptr, false);
  Step();
  s.health->health = 100;
  s.health->shields = 20;
  s.head->Damage(10, 0, vec3::kForward, true, false);  // 30 after the head's multiplier
  // The 30 points use up the 20 of shields first, and the 10 left over take health from 100 to 90.
  EXPECT_FLOAT_EQ(s.health->shields, 0.0f);
  EXPECT_FLOAT_EQ(s.health->health, 90.0f);
  // With the shields gone the torso hit counts in full and unmultiplied: 90 - 15 = 75.
  s.torso->Damage(15, 0, vec3::kForward, true, false);
  EXPECT_FLOAT_EQ(s.health->health, 75.0f);
  EXPECT_FALSE(s.health->Isdead);
}

TEST_F(SquadWorld, NonFiniteDamageIsRejectedWithALogLine) {
  Soldier s = MakeSoldier("Bot", {0, 0, 0}, 1, {2}, nullptr, nullptr, false);
  Step();
  log::Capture capture;
  // NaN compares false with every number, so once it got into health a test such as health <= 0
  // could never come true.
  s.torso->Damage(std::nanf(""), 0, vec3::kForward, true, false);
  EXPECT_FLOAT_EQ(s.health->health, 100.0f);
  EXPECT_TRUE(capture.Contains(log::Level::kError, "not a number"));
}

TEST_F(SquadWorld, LethalDamageGoesThroughTheGameAndLeavesARagdollThatFalls) {
  Floor();
  Bake();
  auto* game = Make("Game")->AddComponent<FakeGame>();
  // Placed 3 m up so that the body has room to fall after death.
  Soldier s = MakeSoldier("Bot", {0, 3, 0}, 1, {2}, game, game);
  Step(5);
  const float headHeight = s.head->transform()->position().y;
  // Tripled by the head to 120, more than the soldier's 100 health.
  s.head->Damage(40, 0, vec3::kForward, true, false);
  EXPECT_EQ(game->lethal, 1);
  EXPECT_EQ(game->deaths, 1);
  EXPECT_TRUE(s.health->Isdead);
  EXPECT_FALSE(s.health->enabled());
  EXPECT_FALSE(s.target->enabled());
  EXPECT_FALSE(s.gun->enabled());
  // No longer kinematic, so physics moves the body parts from here on.
  EXPECT_FALSE(s.head->GetComponent<Rigidbody>()->isKinematic());
  s.head->Damage(40, 0, vec3::kForward, true, false);  // a dead bot takes nothing more
  EXPECT_EQ(game->lethal, 1);
  RunFor(1.5f);
  EXPECT_LT(s.head->transform()->position().y, headHeight - 0.5f);
  EXPECT_TRUE(s.root->IsAlive());  // the body stays
}

TEST_F(SquadWorld, TargetChoosesTheNearestVisibleEnemyWithinItsViewRange) {
  Floor();
  Soldier me = MakeSoldier("Me", {0, 0, 0}, 1, {2}, nullptr, nullptr, false);
  // Stands nearest of all, at 3 m, but on team 1, which Me does not list as an enemy.
  Soldier ally = MakeSoldier("Ally", {0, 0, 3}, 1, {2}, nullptr, nullptr, false);
  Soldier hidden = MakeSoldier("Hidden", {4, 0, 0}, 2, {1}, nullptr, nullptr, false);
  Soldier open = MakeSoldier("Open", {-10, 0, 0}, 2, {1}, nullptr, nullptr, false);
  Soldier far = MakeSoldier("Far", {0, 0, -200}, 2, {1}, nullptr, nullptr, false);
  // Stands between Me and Hidden, so the enemy at 4 m is passed over for Open at 10 m.
  Wall({2, 1.5f, 0}, {0.5f, 3, 3});
  Step();
  Physics::SyncTransforms();
  EXPECT_FALSE(me.target->CanSee(*hidden.target));
  EXPECT_TRUE(me.target->CanSee(*open.target));
  EXPECT_FALSE(me.target->CanSee(*far.target));
  EXPECT_EQ(me.target->FindVisibleEnemy(), open.target);
  Soldier favourite = MakeSoldier("Favourite", {-20, 0, -15}, 2, {1}, nullptr, nullptr, false);
  favourite.target->preference = 3.0f;  // 25 m / 3 goes before 10 m / 1
  // Favourite was made after the last step and sync, so both run again before the next search.
  Step();
  Physics::SyncTransforms();
  EXPECT_EQ(me.target->FindVisibleEnemy(), favourite.target);
  favourite.target->SetEnabled(false);
  open.target->SetEnabled(false);
  // Hidden and Far are still enabled, so a null result also shows that a blocked or distant enemy
  // is not used as a fallback.
  EXPECT_EQ(me.target->FindVisibleEnemy(), nullptr);
  (void)ally;
}

TEST_F(SquadWorld, GunKeepsItsCadenceAndSendsItsPelletsFromThePoolEntry) {
  auto* game = Make("Game")->AddComponent<FakeGame>();
  Soldier s = MakeSoldier("Bot", {0, 0, 0}, 1, {2}, game, game, false);
  s.gun->fireInterval = 0.1f;
  s.gun->burstShots = 3;
  s.gun->burstPause = 1.0f;
  s.gun->pellets = 4;
  s.gun->spread = 5.0f;
  s.gun->Bullettypevalue = 7;
  Step();
  int fired = 0;
  // At 0.02 s a step, shots fall at about 0, 0.1 and 0.2 s, then after the one-second pause at 1.2
  // s. The loop ends before a fifth is due.
  for (int frame = 0; frame < 65; ++frame) {  // 1.3 s
    if (s.gun->TryFire(nullptr)) ++fired;
    Step();
  }
  EXPECT_EQ(fired, 4);  // a burst of 3, the pause, the first of the next burst
  EXPECT_EQ(game->shots, 4);
  // Four shots of four pellets each. The game counts a shot once but gets an entry for every
  // pellet.
  ASSERT_EQ(game->entries.size(), 16u);
  for (int entry : game->entries) EXPECT_EQ(entry, 7);
  s.gun->SetEnabled(false);
  // Longer than the burst pause, so the refusal below comes from the disabled gun and not from its
  // timing.
  RunFor(2.0f);
  EXPECT_FALSE(s.gun->TryFire(nullptr));
}

TEST_F(SquadWorld, BulletsStrikeTheFirstBodyInTheirPathAndSwitchOff) {
  Floor();
  auto* game = Make("Game")->AddComponent<FakeGame>();
  Soldier shooter = MakeSoldier("Shooter", {0, 0, 0}, 1, {2}, game, game, false);
  Soldier victim = MakeSoldier("Victim", {0, 0, 20}, 2, {1}, nullptr, nullptr, false);
  shooter.gun->spread = 0;
  shooter.gun->Applydamagevalue = 7;
  Step();
  shooter.gun->Shoot(victim.target);
  // Fetched right after the shot and read again after the hit: the bullet is switched off, not
  // destroyed.
  GameObject* bullet = GameObject::Find("Bullet");
  ASSERT_NE(bullet, nullptr);
  RunFor(0.5f);
  // One hit of 7 from 100, with no multiplier.
  EXPECT_FLOAT_EQ(victim.health->health, 93.0f);
  EXPECT_FALSE(bullet->activeSelf());
}

TEST_F(SquadWorld, AFlyingBulletPointsAlongItsFlightAfterARelaunchAndWhileItTurnsToItsTarget) {
  Floor();
  auto* game = Make("Game")->AddComponent<FakeGame>();
  Soldier shooter = MakeSoldier("Shooter", {0, 0, 0}, 1, {2}, game, game, false);
  Soldier aside = MakeSoldier("Aside", {30, 0, 30}, 2, {1}, nullptr, nullptr, false);
  shooter.gun->spread = 0;
  Step();
  shooter.gun->Shoot(nullptr);
  GameObject* object = GameObject::Find("Bullet");
  ASSERT_NE(object, nullptr);
  auto* bullet = object->GetComponent<AIBullet>();
  auto pointsAlong = [&](const Vector3& direction) {
    // Turns the forward axis by the object's rotation to get where it really faces. The direction
    // passed in need not have unit length.
    const Vector3 facing = object->transform().rotation() * vec3::kForward;
    return Distance(facing, Normalized(direction)) < 1e-4f;
  };
  Step(3);
  ASSERT_TRUE(bullet->flying());
  EXPECT_TRUE(pointsAlong(vec3::kForward));
  // Sent again along another line: it turns with it.
  const Vector3 up(0, 1, 0.2f);
  bullet->Launch({0, 2, 0}, up, 20.0f, *shooter.gun, nullptr);
  Step(3);
  EXPECT_TRUE(pointsAlong(up));
  // Homing: every step turns it, and its rotation follows.
  bullet->Launch({0, 2, 0}, vec3::kForward, 20.0f, *shooter.gun, aside.target);
  Step(3);
  ASSERT_TRUE(bullet->flying());
  EXPECT_GT(Distance(bullet->direction(), vec3::kForward), 0.01f);
  // Compared with the bullet's current direction, since homing changes it as it flies.
  EXPECT_TRUE(pointsAlong(bullet->direction()));
}

TEST_F(SquadWorld, EnemySoldiersCloseInAndFightUntilOneFalls) {
  Floor(40);
  Bake();
  auto* game = Make("Game")->AddComponent<FakeGame>();
  Soldier a = MakeSoldier("A", {-25, 0, 0}, 1, {2}, game, game);
  Soldier b = MakeSoldier("B", {25, 0, 0}, 2, {1}, game, game);
  for (Soldier* s : {&a, &b}) {
    s->gun->range = 20;
    s->gun->Applydamagevalue = 10;
    // Six plain hits of 10 kill, or two to the head at 30 each.
    s->health->health = 60;
  }
  RunFor(1.0f);
  // They start 50 m apart with a range of 20, so they have to approach before the guns can reach.
  EXPECT_LT(Distance(a.root->transform().position(), b.root->transform().position()), 50.0f);
  RunFor(14.0f);
  EXPECT_TRUE(a.health->Isdead || b.health->Isdead);
  EXPECT_GT(a.gun->shotsFired() + b.gun->shotsFired(), 0);
}

TEST_F(SquadWorld, IdleBehavioursWalkToTheKeyObjectOrPatrolTheirPoints) {
  Floor();
  Bake();
  Soldier s = MakeSoldier("Bot", {0, 0, 0}, 1, {2});
  GameObject* key = Make("Key");
  key->transform().SetPosition({10, 0, 10});
  s.base->SetIdleBehaviour(IdleBehaviour::kMoveToKeyObject);
  s.base->SetKeyObject(key);
  s.base->OffsetXvalue = 2;
  RunFor(8.0f);
  // The goal is the key's position plus the x offset of 2. Stopping at the key itself would be 2 m
  // off and fail.
  EXPECT_LT(Distance(s.root->transform().position(), Vector3(12, 0, 10)), 1.5f);

  GameObject* p1 = Make("P1");
  p1->transform().SetPosition({-10, 0, 0});
  GameObject* p2 = Make("P2");
  p2->transform().SetPosition({-10, 0, -10});
  s.base->patrolPoints = {p1, p2};
  s.base->SetIdleBehaviour(IdleBehaviour::kPatrol);
  // The soldier is already running the walk to the key, so the reload comes after the new points
  // and behaviour are set.
  s.base->ReloadDefaultBehaviours();
  RunFor(12.0f);
  const Vector3 at = s.root->transform().position();
  // The soldier may be near either point when time runs out, so the closer one counts. Halfway
  // between them is 5 m from both and would fail.
  EXPECT_LT(std::min(Distance(at, p1->transform().position()), Distance(at, p2->transform().position())), 3.0f);
}

// A target under a parachute, or off the walkable ground, is chased to the ground below it.
TEST_F(SquadWorld, SoldiersChaseTheGroundBelowATargetInTheAir) {
  Floor();
  Bake();
  Soldier chaser = MakeSoldier("Chaser", {0, 0, 0}, 1, {2});
  Soldier hunter = MakeSoldier("Hunter", {-20, 0, -20}, 1, {2});
  MakeSoldier("Diver", {12, 150, 12}, 2, {1}, nullptr, nullptr, false);  // hangs in the air
  hunter.gun->range = 10;
  hunter.base->StartEngaging();  // fights the diver, seen or not, and closes in on him
  GameObject* key = Make("Key");
  key->transform().SetPosition({-10, 300, 10});
  chaser.base->SetIdleBehaviour(IdleBehaviour::kMoveToKeyObject);
  chaser.base->SetKeyObject(key);
  log::Capture capture;
  RunFor(10.0f);
  EXPECT_LT(Distance(chaser.root->transform().position(), Vector3(-10, 0, 10)), 1.5f);
  const Vector3 h = hunter.root->transform().position();
  // Measured on the ground plane, because the diver hangs 150 m up. The limit equals the gun's
  // range of 10.
  EXPECT_LT(Distance(Vector3(h.x, 0, h.z), Vector3(12, 0, 12)), 10.0f);
  EXPECT_FALSE(capture.Contains("not on the nav mesh"));
}

TEST_F(SquadWorld, ADamagedSoldierWithACoverFinderRunsBehindTheNearestObstacle) {
  Floor();
  // Goes up before Bake so that the nav mesh takes it into account.
  Wall({0, 1.5f, 6}, {4, 3, 1});
  Bake();
  Soldier s = MakeSoldier("Bot", {0, 0, 3}, 1, {2});
  auto* cover = s.root->AddComponent<AICoverFinder>();
  RunFor(0.2f);
  const Vector3 threat(0, 1.2f, -20);
  // Only asks for a point. The soldier does not run until the damage below sets the override.
  auto point = cover->FindCover(threat);
  ASSERT_TRUE(point.has_value());
  EXPECT_GT(point->z, 6.0f);  // on the far side of the wall
  s.torso->Damage(5, 0, vec3::kForward, false, false);  // shot from behind (-z)
  EXPECT_EQ(s.base->overrideBehaviour(), OverrideBehaviour::kTakeCover);
  RunFor(5.0f);
  EXPECT_GT(s.root->transform().position().z, 6.0f);
  s.base->CancelOverrideBehaviour();
  EXPECT_EQ(s.base->overrideBehaviour(), OverrideBehaviour::kNone);
}

TEST_F(SquadWorld, FormationFollowersTakeTheirSlotsBesideTheCaptain) {
  Floor();
  Bake();
  Soldier lead = MakeSoldier("Captain", {0, 0, 0}, 1, {2});
  auto* captain = lead.root->AddComponent<AIFormationCaptain>();
  std::vector<Ref<AIFormationFollower>> members;
  std::vector<Soldier> followers;
  for (int i = 0; i < 3; ++i) {
    followers.push_back(MakeSoldier("F" + std::to_string(i), {8.0f + i, 0, 8}, 1, {2}));
    // Added in the same order as the soldiers, so one index serves for member, soldier and
    // expected slot.
    members.emplace_back(followers.back().root->AddComponent<AIFormationFollower>());
  }
  captain->SetMembers(members);
  lead.base->SetIdleBehaviour(IdleBehaviour::kPatrol);  // no patrol points: the captain stays
  RunFor(12.0f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(members[i]->slot, i);
    // Slot offsets are relative to the captain, so his present position and rotation decide where
    // each follower should stand.
    const Vector3 slot = lead.root->transform().TransformPoint(captain->SlotOffset(i));
    EXPECT_LT(Distance(followers[i].root->transform().position(), slot), 2.0f) << i;
  }
}

}  // namespace squad_test
