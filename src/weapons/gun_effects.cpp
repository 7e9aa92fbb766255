/*
 * Supplies the gun set's casings, flickering light, breakable targets and explosives. Switching on
 * an ExplosiveLauncher builds a separate body whose LaunchedExplosive then runs by itself. Its
 * blast reaches the same GunTarget and DestructibleObject receivers as the gun's hit ray.
 */
#include "weapons/gun_effects.h"

#include <algorithm>
#include <vector>

#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/render_state.h"
#include "weapons/gun_controller.h"

namespace weapons {

using namespace platform;

// Keeps its own timer on the held button and does not look at the gun's ammunition.
void ShellEject::Update() {
  if (!Input::GetMouseButton(0) || Time::time() <= nextFire) return;
  nextFire = Time::time() + fireRate;
  if (!bulletCasing) return;
  GameObject* casing =
      Instantiate(bulletCasing, transform()->position(), transform()->rotation());
  if (!casing) return;
  // Out to the side, up 4 or 5, back 0 or 1, in the ejector's axes.
  const Vector3 local{-3.0f, static_cast<float>(Random::Range(4, 6)),
                      -static_cast<float>(Random::Range(0, 2))};
  if (auto* body = casing->GetComponent<Rigidbody>()) {
    // Turned into world axes so that casings leave on the same side of the ejector whichever way
    // it points.
    body->SetVelocity(transform()->TransformDirection(local));
  }
}

void Collimator::Start() { gameObject()->SetActive(false); }

void LightFlickering::OnEnable() { routine_ = StartRoutine(Flicker()); }

// Without this, switching off and on again could leave two loops toggling one light.
void LightFlickering::OnDisable() { StopRoutine(routine_); }

Routine LightFlickering::Flicker() {
  MuzzleFlashLight = GetComponent<Light>();
  while (true) {
    // The wait also hands control back; without it the loop would never return.
    co_await WaitForSeconds{Random::Range(minWaitTime, maxWaitTime)};
    if (MuzzleFlashLight) MuzzleFlashLight->SetEnabled(!MuzzleFlashLight->enabled());
  }
}

void DestructibleObject::TakeDamage(float amount) {
  // The object outlives Destroy until the frame ends, so later hits must not make the debris
  // twice.
  if (destroyed_) return;
  health -= amount;
  if (health > 0.0f) return;
  destroyed_ = true;
  if (destroyedObject) Instantiate(destroyedObject, transform()->position(), transform()->rotation());
  Destroy(gameObject());
}

// The body is a new object and not a child of the launcher, so it flies on after the gun switches
// the launcher off a moment later.
void ExplosiveLauncher::OnEnable() {
  ++launched;
  GameObject* body = CreateGameObject(gameObject()->name() + "_Live");
  body->SetLayer(2);  // effects: hit rays pass through
  body->transform().SetPosition(transform()->position() + transform()->forward() * 0.8f);
  auto* look = body->AddComponent<MeshRenderer>();
  look->SetShape(PrimitiveType::kSphere, Vector3(0.15f));
  look->material().color = {0.2f, 0.3f, 0.2f, 1.0f};
  body->AddComponent<SphereCollider>()->SetRadius(0.08f);
  auto* rb = body->AddComponent<Rigidbody>();
  rb->SetMass(0.4f);
  // At 12 m/s the body covers 0.24 m in a 0.02 s step, more than its 0.16 m diameter, and could
  // otherwise skip through thin walls.
  rb->SetCollisionDetectionMode(CollisionDetectionMode::kContinuous);
  rb->SetVelocity(transform()->forward() * speed + vec3::kUp * upSpeed);
  auto* explosive = body->AddComponent<LaunchedExplosive>();
  explosive->fuse = fuse;
  explosive->radius = radius;
  explosive->damage = damage;
  explosive->explodeOnContact = explodeOnContact;
}

void LaunchedExplosive::Update() {
  fuse -= Time::deltaTime();
  if (fuse <= 0.0f) Explode();
}

void LaunchedExplosive::OnCollisionEnter(const Collision&) {
  if (explodeOnContact) Explode();
}

// The fuse and a contact can both call this, so the flag lets the blast happen once.
void LaunchedExplosive::Explode() {
  if (exploded_) return;
  exploded_ = true;
  const Vector3 at = transform()->position();
  std::vector<GameObject*> reached;
  for (Collider* c : Physics::OverlapSphere(at, radius, LayerMask::All(),
                                            QueryTriggerInteraction::kIgnore)) {
    GameObject* go = c->gameObject();
    // An object with several colliders is found several times but must take the damage once.
    if (std::find(reached.begin(), reached.end(), go) != reached.end()) continue;
    reached.push_back(go);
  }
  // Damage does not fall off with distance, and the centre of the blast is passed as the hit
  // point.
  for (GameObject* go : reached) {
    for (Component* comp : go->GetComponents<Component>()) {
      if (auto* target = dynamic_cast<GunTarget*>(comp)) target->TakeGunHit(damage, at);
    }
    if (auto* crate = go->GetComponent<DestructibleObject>()) crate->TakeDamage(damage);
  }
  Destroy(gameObject());
}

}  // namespace weapons
