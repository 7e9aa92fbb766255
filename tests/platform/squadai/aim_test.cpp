/*
 * Measures how well a soldier shoots by tracing a ray from the gun for each shot instead of flying
 * bullets. Setup places a standing shooter and a kinematic mark, HitRate or RunFor steps the
 * world, and the counter's shot times and hits feed the checks. They cover the delay before firing
 * at a new target, the loss of accuracy with distance and movement, and how the aim error settles
 * and grows again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/random.h"
#include "squad_fixture.h"

namespace squad_test {

// Counts the shots whose ray from the gun's spawn point strikes the mark first: the ray the
// game uses to hurt the player.
class RayCounter : public Component, public SquadHooks {
 public:
  Ref<GameObject> mark;
  int shots = 0, hits = 0;
  std::vector<float> shotTimes;
  void OnLethalDamage(AIHealth& health, const HitBoxDamage& damage) override {
    health.Die(damage.causedByGrenade);
  }
  void OnDeath(AIHealth& health, bool) override {
    health.RunPackageDeath();
    health.FinishDeath();
  }
  void OnShot(AIGun& gun) override {
    ++shots;
    shotTimes.push_back(Time::time());
    // Brings the physics bodies up to this frame's transforms before the ray is cast, as the mark
    // is moved by its transform.
    Physics::SyncTransforms();
    Transform& spawn = gun.bulletSpawnPoint->transform();
    for (const RaycastHit& hit : Physics::RaycastAll(spawn.position(), spawn.forward(), 1000.0f,
                                                     kDefaultRaycastLayers,
                                                     QueryTriggerInteraction::kIgnore)) {
      GameObject* body = hit.rigidbody ? hit.rigidbody->gameObject() : hit.gameObject();
      // The shooter's own body parts are passed over. The first hit on anything else ends the
      // loop, so an obstacle ahead of the mark makes the shot a miss.
      if (body && body->transform().IsChildOf(*gun.transform()->root())) continue;
      if (body == mark.get()) ++hits;
      break;
    }
  }
  // No bullet is handed out; the ray alone decides hits.
  GameObject* TakePooled(AIGun&, int) override { return nullptr; }
  void OnBulletHit(AIBullet&, const RaycastHit&) override {}
};

class Aim : public SquadWorld {
 protected:
  RayCounter* counter = nullptr;
  Soldier shooter;
  GameObject* mark = nullptr;

  // A shooter at the origin facing +z and a player-sized mark `distance` metres ahead that
  // runs across its view at `speed` metres per second (turning back every 8 m).
  void Setup(float distance) {
    // A fixed seed gives each setup the same start of the random sequence, so compared runs differ
    // by their settings and not by luck.
    Random::InitState(5);
    counter = Make("Game")->AddComponent<RayCounter>();
    // Built without navigation, so aiming and AIBase are added by hand below and there is no agent
    // to walk the shooter towards the mark.
    shooter = MakeSoldier("Shooter", {0, 0, 0}, 1, {2}, counter, counter, false);
    shooter.gun->range = 200.0f;
    shooter.root->AddComponent<AIRotateToAim>()->aimPivot = shooter.gun->bulletSpawnPoint;
    shooter.base = shooter.root->AddComponent<AIBase>();
    BuildScope scope;
    mark = Make("Mark");
    mark->SetTag("Player");
    // Half of the 1.8 m height puts the feet at y = 0. With the 0.3 aim offset the aim point is at
    // 1.2 m.
    mark->transform().SetPosition({0, 0.9f, distance});
    auto* capsule = mark->AddComponent<CapsuleCollider>();
    capsule->SetRadius(0.4f);
    capsule->SetHeight(1.8f);
    mark->AddComponent<Rigidbody>()->SetIsKinematic(true);
    auto* target = mark->AddComponent<AITarget>();
    target->teamNumber = 2;
    target->aimOffset = {0, 0.3f, 0};
    counter->mark = mark;
  }
  // Runs `seconds` with the mark moving; the share of shots that struck it.
  double HitRate(float seconds, float speed) {
    float x = 0.0f, dir = 1.0f;
    const float distance = mark->transform().position().z;
    for (float t = 0; t < seconds; t += testing_support::kFrame) {
      x += dir * speed * testing_support::kFrame;
      // At 4 metres per second a crossing from one side to the other takes about 2 seconds. A
      // speed of 0 leaves the mark at x = 0.
      if (std::abs(x) > 4.0f) dir = -dir;
      mark->transform().SetPosition({x, 0.9f, distance});
      Step();
    }
    // A run without shots counts as a rate of 0 and avoids dividing by zero.
    return counter->shots ? static_cast<double>(counter->hits) / counter->shots : 0.0;
  }
};

TEST_F(Aim, AShooterWaitsItsReactionTimeBeforeTheFirstShotAtANewTarget) {
  Setup(15.0f);
  auto* aim = shooter.root->GetComponent<AIRotateToAim>();
  aim->reactionTime = 0.8f;
  // Without jitter the reaction time is an exact lower bound for the checks.
  aim->reactionJitter = 0.0f;
  RunFor(2.0f);
  ASSERT_FALSE(counter->shotTimes.empty());
  EXPECT_GE(counter->shotTimes.front(), 0.8f);
  // Out of sight for a moment, then seen again: a new target to react to.
  auto* target = mark->GetComponent<AITarget>();
  target->SetEnabled(false);
  RunFor(1.0f);
  // The count taken while the target is hidden is also the index of the first shot after it
  // returns.
  const size_t before = counter->shotTimes.size();
  const float back = Time::time();
  target->SetEnabled(true);
  RunFor(2.0f);
  ASSERT_GT(counter->shotTimes.size(), before);
  EXPECT_GE(counter->shotTimes[before] - back, 0.8f);
}

TEST_F(Aim, HitsGetRarerWithDistanceAndWithTheTargetsSpeed) {
  struct Case {
    float distance, speed;
    double rate = 0;
  };
  Case cases[] = {{10, 0}, {40, 0}, {10, 4}};
  for (Case& c : cases) {
    Setup(c.distance);
    c.rate = HitRate(30.0f, c.speed);
    // Too few shots would make the rate meaningless.
    EXPECT_GT(counter->shots, 20);
    for (GameObject* o : Engine::Current().AllObjects()) {
      // Destroying the roots takes their children along. The step that follows comes before the
      // next Setup, so each case starts with its own shooter, mark and counter.
      if (!o->transform().parent()) Destroy(o);
    }
    Step();
  }
  EXPECT_GT(cases[0].rate, cases[1].rate + 0.25) << "10 m against 40 m";
  EXPECT_GT(cases[0].rate, cases[2].rate + 0.15) << "still against running";
}

TEST_F(Aim, TheErrorShrinksWhileTheBotKeepsAimingAndGrowsWithEachShotOfABurstAndWhenHit) {
  Setup(30.0f);
  auto* aim = shooter.root->GetComponent<AIRotateToAim>();
  shooter.gun->burstShots = 4;
  shooter.gun->fireInterval = 0.1f;
  shooter.gun->burstPause = 2.0f;
  // The target is set by hand before any frame runs, so the error is read before it has begun to
  // settle.
  aim->SetAimTarget(mark->GetComponent<AITarget>());
  const float fresh = aim->ErrorRadius();
  EXPECT_NEAR(fresh, aim->aimError + aim->aimErrorPerMetre * 30.0f, 0.05f);
  const size_t shots = counter->shotTimes.size();
  // Stops after the third of four shots, while the burst is still going; the frame limit ends the
  // loop if the gun stays silent.
  for (int frame = 0; frame < 500 && counter->shotTimes.size() < shots + 3; ++frame) Step();
  ASSERT_GE(counter->shotTimes.size(), shots + 3);
  const float inBurst = aim->ErrorRadius();
  // The fourth shot comes 0.1 s into this wait and the next burst 2 s after that, so at 1.8 s the
  // gun is still pausing.
  RunFor(1.8f);  // the burst pause
  const float settled = aim->ErrorRadius();
  EXPECT_LT(settled, fresh * (aim->aimSettled + 0.1f));
  EXPECT_GT(inBurst, settled * 1.3f);
  shooter.torso->Damage(1, 0, vec3::kForward, true, false);
  EXPECT_GT(aim->ErrorRadius(), settled * 1.8f) << "a hit spoils the aim";
}

}  // namespace squad_test
