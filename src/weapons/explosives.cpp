/*
 * Throws grenades, launches rockets and deals their blast damage, with the moving bodies and
 * effects taken from the pool. Switching an object on starts it: enabling ThrowGrenade throws,
 * enabling a grenade or rocket resets its fuse. A grenade places an explosion object, whose
 * Checkexplosion then does the damage, while a rocket damages the area itself and can add a direct
 * hit on what it struck. Spent grenades and rockets are switched off and stopped instead of
 * destroyed, so that the pool can hand them out again.
 */
#include "weapons/explosives.h"

#include "platform/physics/physics.h"
#include "platform/squadai/ai_health.h"
#include "platform/squadai/hit_box.h"
#include "weapons/player_bridge.h"
#include "weapons/poolmanager.h"
#include "weapons/targets.h"

namespace weapons {

using namespace platform;

namespace {

void StopBody(GameObject* object) {
  if (auto* body = object->GetComponent<Rigidbody>()) {
    body->SetVelocity(vec3::kZero);
    body->SetAngularVelocity(vec3::kZero);
  }
}

// Puts a pooled body where it must start, body and transform alike.
void PlaceBody(GameObject* object, const Vector3& at, const Quaternion& turn) {
  object->transform().SetPositionAndRotation(at, turn);
  if (auto* body = object->GetComponent<Rigidbody>()) {
    body->SetPosition(at);
    body->SetRotation(turn);
  }
}

// Gives null when there is no pool, so callers test the result.
GameObject* FromPool(int entry) {
  return Poolmanager::Obj ? Poolmanager::Obj->GetPoolobject(entry) : nullptr;
}

// A hit box without a health above it (a practice target) counts as alive.
bool BotAlive(const HitBox& box) {
  auto* health = box.GetComponentInParent<AIHealth>();
  return !health || health->health > 0.0f;
}

// Every live bot's "NeckHead" hit box within `radius` of `centre` takes the blast once.
void DamageBotsAround(const Vector3& centre, float radius, float amount, float force,
                      const Vector3& direction, bool causedByGrenade, const char* logLine) {
  for (Collider* collider : Physics::OverlapSphere(centre, radius)) {
    GameObject* object = collider->gameObject();
    if (object->name() != "NeckHead") continue;
    auto* box = object->GetComponent<HitBox>();
    if (!box || !BotAlive(*box)) continue;
    box->Damage(amount, force, direction, false, causedByGrenade);
    if (logLine) log::Info("{}", logLine);
  }
}

}  // namespace

// ---------------------------------------------------------------- throw

void ThrowGrenade::OnEnable() {
  log::Info("No of times in grenade now...");
  gren = FromPool(pool::kPlayerGrenade);
  if (gren && startPoint) {
    PlaceBody(gren.get(), startPoint->position(), startPoint->rotation());
    if (auto* body = gren->GetComponent<Rigidbody>()) {
      // The impulse adds throwForce divided by the body's mass to its speed; a reused grenade
      // starts from rest because Disableit stopped it.
      body->AddForce(startPoint->forward() * throwForce, ForceMode::kImpulse);
    }
  }
  // Enabled again within 0.15 s, the thrower gets the full time anew; an older pending call would
  // switch it off early.
  CancelInvoke(&ThrowGrenade::Disablethisobjnow);
  Invoke(&ThrowGrenade::Disablethisobjnow, 0.15f);
}

void ThrowGrenade::Disablethisobjnow() { gameObject()->SetActive(false); }

// ---------------------------------------------------------------- grenade

void Grenade::OnEnable() {
  hasExploded = false;
  countdown = delay;
}

void Grenade::Update() {
  countdown -= Time::deltaTime();
  if (countdown <= 0.0f && !hasExploded) {
    Explode();
    hasExploded = true;
  }
}

void Grenade::Explode() {
  Expolsionobj = FromPool(pool::kGrenadeExplosion);
  if (Expolsionobj) {
    Expolsionobj->transform().SetPosition(transform()->position());
    if (auto* blast = Expolsionobj->GetComponent<Checkexplosion>()) blast->CheckDamamagebyplayer = true;
  }
  Disableit();
}

void Grenade::Disableit() {
  gameObject()->SetActive(false);
  StopBody(gameObject());
}

// ---------------------------------------------------------------- grenade explosion

void Checkexplosion::OnEnable() { Invoke(&Checkexplosion::CheckPlayer, 0.01f); }

// Runs 0.01 s after the effect is enabled, which leaves Grenade::Explode time to place it and set
// the flag once the pool has handed it over. Run at once, the check could use the old position.
void Checkexplosion::CheckPlayer() {
  const Vector3 centre = transform()->position();
  dist = playerside::BlastPlayer(centre, kPlayerRadius, kPlayerDamage);
  DamageBotsAround(centre, kBotRadius, kBotDamage, 10.0f, transform()->forward(),
                   CheckDamamagebyplayer, nullptr);
  // Cleared so that a reused effect does not credit its next blast to the player by leftover.
  CheckDamamagebyplayer = false;
}

// ---------------------------------------------------------------- launcher

void Projectile::FireNow() {
  GameObject* rocket = FromPool(pool::kRocket);
  rocketInstance = rocket ? rocket->GetComponent<Rigidbody>() : nullptr;
  if (!rocketInstance || !barrelEnd) return;
  PlaceBody(rocket, barrelEnd->position(), barrelEnd->rotation());
  // Clears motion left from an earlier flight before the push. A kForce push acts over one physics
  // step: on a mass of 1 with a step of 0.02 s, a Force of 1000 would add 20 m/s.
  rocketInstance->SetVelocity(vec3::kZero);
  rocketInstance->SetAngularVelocity(vec3::kZero);
  rocketInstance->AddForce(barrelEnd->forward() * Force, ForceMode::kForce);
}

// ---------------------------------------------------------------- rocket

void ProjectileDestoy::OnEnable() {
  countdown = delay;
  hasExploded = false;
}

void ProjectileDestoy::Update() {
  countdown -= Time::deltaTime();
  if (countdown <= 0.0f && !hasExploded) {
    Explode();
    // Set after Explode, because Disableit within it clears the flag.
    hasExploded = true;
  }
}

void ProjectileDestoy::OnCollisionEnter(const Collision& collision) {
  // The rocket is switched off by its first contact; later contacts of the same step are
  // the same strike.
  if (!gameObject()->activeSelf()) return;
  const Vector3 heading = transform()->forward();
  Explode();
  hasExploded = true;
  // A collider that belongs to a body is judged by the body's object, so the tag is expected
  // there; a collider without one is judged by its own object.
  GameObject* struck = collision.rigidbody ? collision.rigidbody->gameObject()
                                           : collision.gameObject();
  if (!struck) return;
  if (struck->CompareTag("HitBox")) {
    auto* box = struck->GetComponent<HitBox>();
    // The blast in Explode has been dealt by now: a bot whose health it brought to zero is
    // skipped, a survivor takes the direct damage on top.
    if (box && BotAlive(*box)) {
      box->Damage(kDirectDamage, 40.0f, heading, false, true);
      log::Info("No of times...");
    }
  } else if (struck->CompareTag("AIhitbox")) {
    if (auto* bot = struck->transform().root()->gameObject()->GetComponent<SkydiveTarget>()) {
      bot->CheckHealth(static_cast<int>(kDirectDamage));
    }
  }
}

void ProjectileDestoy::Explode() {
  const Vector3 centre = transform()->position();
  Explosionobj = FromPool(pool::kRocketExplosion);
  if (Explosionobj) Explosionobj->transform().SetPosition(centre);
  dist = playerside::BlastPlayer(centre, kPlayerRadius, kPlayerDamage);
  DamageBotsAround(centre, kAreaRadius, kAreaDamage, 0.0f, transform()->forward(), true,
                   "No of times...");
  Disableit();
}

void ProjectileDestoy::Disableit() {
  hasExploded = false;
  gameObject()->SetActive(false);
  StopBody(gameObject());
}

}  // namespace weapons
