/*
 * Turns the "fire" message into camera rays and their consequences. A shot runs firebullet once
 * per ray, and the tags of the collider and body found choose a single outcome. Impact marks and
 * particles come from two pools filled in Start, while blood is instantiated anew for each hit.
 * The shooting flag is raised by fire and lowered by Update once its time has run out.
 * RayCastFire_Assault answers the same message with scattered rays that leave marks only.
 */
#include "weapons/raycastfire.h"

#include "battle/finalbullet.h"
#include "battle/uicontrol.h"
#include "platform/physics/physics.h"
#include "platform/squadai/hit_box.h"
#include "weapons/player_bridge.h"
#include "weapons/shooter.h"
#include "weapons/targets.h"

namespace weapons {

using namespace platform;

Ref<raycastfire> raycastfire::instance;
bool raycastfire::IsShooting = false;

namespace {

// The object of the body the collider belongs to, or the collider's own object.
GameObject* HitBody(const RaycastHit& hit) {
  // A collider on a child part resolves to the object that carries the rigidbody, so tags and
  // names are read there; scenery without a rigidbody falls back to the collider's own object.
  if (hit.rigidbody) return hit.rigidbody->gameObject();
  return hit.collider ? hit.collider->gameObject() : nullptr;
}

// Turns an effect's up axis onto the surface normal: a floor with normal (0, 1, 0) needs no turn,
// a wall tips the effect by 90 degrees.
Quaternion UpAlong(const Vector3& normal) { return quat::FromToRotation(vec3::kUp, normal); }

void Place(GameObject* effect, const RaycastHit& hit) {
  effect->SetActive(true);
  effect->transform().SetPositionAndRotation(hit.point, UpAlong(hit.normal));
}

// Destroyed entries are skipped. A null result means that no object is free, and the caller then
// leaves the effect out instead of taking one still in use.
GameObject* FirstOff(const std::vector<Ref<GameObject>>& pool) {
  for (const auto& o : pool) {
    if (o && !o->activeSelf()) return o.get();
  }
  return nullptr;
}

}  // namespace

void raycastfire::Awake() {
  instance = this;
  // One scanner per level: the flag of the last level's shots would otherwise hold the new
  // level's player at walking speed until his first shot, with no timer left to end it.
  IsShooting = false;
  // The guns reach this scanner by message name (Shooter::SendFireToScanner), so the string has to
  // match theirs.
  OnMessage("fire", [this] { fire(); });
}

void raycastfire::Start() {
  auto fill = [](const Prefab& prefab, std::vector<Ref<GameObject>>& pool) {
    if (!prefab) return;  // no effect of that kind in this scene
    for (int i = 0; i < kEffectPoolSize; ++i) {
      GameObject* o = Instantiate(prefab, vec3::kZero, quat::kIdentity);
      if (!o) return;
      o->SetActive(false);
      pool.emplace_back(o);
    }
  };
  fill(impactnormal, Allbulletshots);
  fill(impactnormalparticle, Allbulletimpactparticle);
  // Without a value from the player's side, Damagevalue keeps what the scene gave it.
  if (auto damage = playerside::WeaponDamage()) Damagevalue = *damage;
  if (battle::UIcontrol::Obj) UIcontrolref = battle::UIcontrol::Obj;
}

void raycastfire::fire() {
  for (int i = 0; i < projectilecount; ++i) firebullet();
  IsShooting = true;
  timeval = Time::time();
  // Each shot moves the end: shots at 10.0 s and 10.5 s set it to 11.5 and then 12.0, so steady
  // fire keeps the flag raised.
  Maxtimeval = timeval + 1.5f;
  timerRunning_ = true;
}

void raycastfire::Update() {
  // A separate running flag stands for "timeval is not 0", so a shot at game time 0 still
  // ends the flag.
  if (!IsShooting || !timerRunning_) return;
  timeval += Time::deltaTime();
  if (timeval > Maxtimeval) {
    IsShooting = false;
    timeval = 0.0f;
    timerRunning_ = false;
    playerside::ClearShootingStopped();
  }
}

void raycastfire::firebullet() {
  const Transform& self = *transform();
  if (!Physics::Raycast(self.position(), self.forward(), hit, kRange, kDefaultRaycastLayers)) return;
  GameObject* body = HitBody(hit);
  Collider* collider = hit.collider.get();
  if (!body || !collider) return;

  auto flash = [](const Ref<GameObject>& marker) {
    if (!marker) return;
    marker->SetActive(false);  // a hit during the last flash starts a new one
    marker->SetActive(true);
  };
  auto blood = [&] {
    if (BloodPart2) Instantiate(BloodPart2, hit.point, UpAlong(hit.normal));
  };
  auto finalKillAndHeadshot = [&] {
    // Overwritten by each hit on a hit box or bot, so the values kept are those of the latest one:
    // the victim's root position and the camera's local pose.
    battle::Finalbullet::Finalcharacterpos = body->transform().root()->position();
    battle::Finalbullet::Finalcampos = self.localPosition();
    battle::Finalbullet::Finalcamrot = self.localEulerAngles();
    if (UIcontrolref) flash(body->name() == "NeckHead" ? UIcontrolref->Headshotmarker : UIcontrolref->Hitmarker);
    if (body->name() == "NeckHead") {
      if (UIcontrolref) flash(UIcontrolref->Headshotobj);
      ++battle::UIcontrol::Noofheadshots;
      // The new name makes later hits on this part fail the test above, so one neck counts one
      // headshot; a second hit shows the plain hit marker.
      body->SetName("NeckHeadshot");
    }
  };

  // The branches exclude each other and are tested in order, the collider's own tag or layer
  // before the body's tags. A HitBox body that reaches the second test while CheckIsLauncher is
  // set matches no later branch either and gets no effect from the ray.
  if (collider->CompareTag("Head") || collider->gameObject()->layer() == 10) {
    blood();
  } else if (body->CompareTag("HitBox") && !CheckIsLauncher) {
    blood();
    if (auto* box = body->GetComponent<HitBox>()) {
      // Hit boxes take twice the damage unit: a Damagevalue of 10 gives 20 here, while a bot in
      // the next branch is passed 10.
      box->Damage(2.0f * static_cast<float>(Damagevalue), 50.0f, self.forward(), true, false);
    }
    finalKillAndHeadshot();
  } else if (body->CompareTag("AIhitbox")) {
    blood();
    // The health component is looked up on the root of the bot's hierarchy, since the ray strikes
    // one of its parts. A root without it still gets blood and markers.
    if (auto* bot = body->transform().root()->gameObject()->GetComponent<SkydiveTarget>()) {
      bot->CheckHealth(Damagevalue);
    }
    finalKillAndHeadshot();
  } else if (body->CompareTag("Untagged")) {
    // The two pools are asked separately, so when one is used up the other effect still appears.
    if (GameObject* mark = Poolimpactobjs()) Place(mark, hit);
    if (GameObject* particles = Poolimpactparticles()) Place(particles, hit);
  }
}

GameObject* raycastfire::Poolimpactobjs() { return FirstOff(Allbulletshots); }
GameObject* raycastfire::Poolimpactparticles() { return FirstOff(Allbulletimpactparticle); }

void raycastfire::BulletFired(const Vector3& posToMove) {
  if (genericShooter::myScript) genericShooter::myScript->CreateBullet(posToMove);
}

// ---------------------------------------------------------------- decal-only scanner

void RayCastFire_Assault::Awake() { OnMessage("fire", [this] { fire(); }); }

void RayCastFire_Assault::fire() {
  const Transform& self = *transform();
  for (int i = 0; i < projectilecount; ++i) {
    float a = Random::Range(-inaccuracy, inaccuracy);
    float b = Random::Range(-inaccuracy, inaccuracy);
    // The offsets add to a forward vector of length 1: an inaccuracy of 0.1 tilts the ray by at
    // most about 5.7 degrees along each axis.
    Vector3 direction = self.forward() + self.up() * a + self.right() * b;
    RaycastHit shot;
    if (!Physics::Raycast(self.position(), direction, shot, kRange, kDefaultRaycastLayers)) continue;
    GameObject* body = HitBody(shot);
    // Skips this ray alone; the remaining rays of the shot are still cast.
    if (!body || !body->CompareTag("Untagged") || !impactnormal) continue;
    GameObject* mark = Instantiate(impactnormal, shot.point, UpAlong(shot.normal));
    if (!mark) continue;
    // As a child of the object it was left on, the mark moves along with it.
    mark->transform().SetParent(&body->transform());
    mark->SetName("BulletShot");
  }
}

}  // namespace weapons
