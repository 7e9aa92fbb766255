/*
 * Assembles weapon objects in code from primitive shapes, components and numbers. The template
 * functions return prefabs whose lambdas build one object each; MakePool stores them by entry
 * number, while MakeScanner and MakeGun hand theirs straight to a component. MakeGun picks the
 * shooter class from the catalogue entry, then fills the fields common to both classes through the
 * Shooter base. Layer, tag and component choices made here decide how shots, blasts and cases meet
 * the rest of the scene.
 */
#include "weapons/weapon_kit.h"

#include <string>

#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/render_state.h"
#include "platform/squadai/ai_gun.h"
#include "weapons/effects.h"
#include "weapons/explosives.h"
#include "weapons/poolmanager.h"
#include "weapons/raycastfire.h"
#include "weapons/shooter.h"

namespace weapons {

using namespace platform;

namespace {

// Makes a new material on each call, so objects of the same colour do not share one and can be
// recoloured separately.
std::shared_ptr<Material> Paint(const std::string& name, Color color) {
  return std::make_shared<Material>(Material{name, color, ""});
}

// Gives the object a renderer and nothing physical; callers that need collisions add a collider
// and body themselves.
GameObject* Shape(const std::string& name, Transform* parent, PrimitiveType shape,
                  const Vector3& size, Color color, bool skinned = false) {
  GameObject* go = CreateGameObject(name, parent);
  // Both branches are cast to Renderer because the conditional needs one common type for the two
  // component pointers.
  Renderer* renderer = skinned ? static_cast<Renderer*>(go->AddComponent<SkinnedMeshRenderer>())
                               : static_cast<Renderer*>(go->AddComponent<MeshRenderer>());
  renderer->SetShape(shape, size);
  renderer->SetSharedMaterial(Paint(name, color));
  return go;
}

// A short-lived effect that switches itself off after `seconds` (pooled effects).
Prefab PooledEffect(const std::string& name, const Vector3& size, Color color, float seconds) {
  // Capturing by copy matters: the lambda outlives this call, so references to name, size or color
  // would dangle.
  return Prefab(name, [=] {
    GameObject* go = Shape(name, nullptr, PrimitiveType::kSphere, size, color);
    go->SetLayer(kProjectileLayer);
    go->AddComponent<DestroyAfter>()->destroyAfter = seconds;
    return go;
  });
}

// An effect that removes itself after `seconds` (made per hit, not pooled).
Prefab SelfRemovingEffect(const std::string& name, const Vector3& size, Color color, float seconds) {
  return Prefab(name, [=] {
    GameObject* go = Shape(name, nullptr, PrimitiveType::kSphere, size, color);
    go->SetLayer(kProjectileLayer);
    go->AddComponent<DestroyExplosion>()->lifetime = seconds;
    return go;
  });
}

// Adds no collider, so the caller supplies one. Continuous detection keeps small, fast bodies from
// passing through thin walls between two physics steps. The body is returned for further tuning,
// as the grenade does with its drag.
Rigidbody* MakeBody(GameObject* go, float mass, bool gravity) {
  auto* body = go->AddComponent<Rigidbody>();
  body->SetMass(mass);
  body->SetUseGravity(gravity);
  body->SetCollisionDetectionMode(CollisionDetectionMode::kContinuous);
  return body;
}

Prefab GrenadeTemplate() {
  return Prefab("Grenade", [] {
    GameObject* go = Shape("Grenade", nullptr, PrimitiveType::kSphere, Vector3(0.12f),
                           {0.2f, 0.3f, 0.15f, 1});
    go->SetLayer(kProjectileLayer);
    // The radius is half the drawn size of 0.12, so the grenade touches things where it appears
    // to.
    go->AddComponent<SphereCollider>()->SetRadius(0.06f);
    MakeBody(go, 1.0f, true)->SetDrag(0.1f);
    go->AddComponent<Grenade>();
    return go;
  });
}

Prefab RocketTemplate() {
  return Prefab("Rocket", [] {
    GameObject* go = Shape("Rocket", nullptr, PrimitiveType::kCapsule, {0.12f, 0.12f, 0.6f},
                           {0.4f, 0.4f, 0.35f, 1});
    go->SetLayer(kProjectileLayer);
    auto* shape = go->AddComponent<CapsuleCollider>();
    shape->SetRadius(0.06f);
    shape->SetHeight(0.6f);
    // Axis 2 is z, the long side of the drawn size (0.12, 0.12, 0.6). With another axis the 0.6
    // height would stand across the rocket.
    shape->SetDirection(2);
    // Gravity is off, so the rocket does not drop along its path as the grenade does.
    MakeBody(go, 1.0f, false);
    go->AddComponent<ProjectileDestoy>();
    return go;
  });
}

// Both blasts share their look, the "Explosion" tag and a life of one second; the flag decides
// only whether Checkexplosion is added.
Prefab ExplosionTemplate(const std::string& name, bool grenadeBlast) {
  return Prefab(name, [=] {
    GameObject* go = Shape(name, nullptr, PrimitiveType::kSphere, Vector3(4.0f),
                           {1.0f, 0.55f, 0.1f, 0.8f});
    go->SetLayer(kProjectileLayer);
    go->SetTag("Explosion");
    if (grenadeBlast) go->AddComponent<Checkexplosion>();
    go->AddComponent<DestroyAfter>()->destroyAfter = 1.0f;
    return go;
  });
}

// A bot bullet: the squad package's flying bullet, hurting "HitBox" bodies.
Prefab BotBulletTemplate(const std::string& name, Color color) {
  return Prefab(name, [=] {
    GameObject* go = Shape(name, nullptr, PrimitiveType::kCapsule, {0.04f, 0.04f, 0.3f}, color);
    go->SetLayer(kProjectileLayer);
    // No collider or Rigidbody is added here, unlike the grenade and rocket templates.
    go->AddComponent<AIBullet>();
    return go;
  });
}

// A bot grenade body; the squad package throws it and runs its own blast.
Prefab BotGrenadeTemplate(const std::string& name) {
  return Prefab(name, [=] {
    GameObject* go = Shape(name, nullptr, PrimitiveType::kSphere, Vector3(0.12f),
                           {0.25f, 0.2f, 0.15f, 1});
    go->SetLayer(kProjectileLayer);
    go->AddComponent<SphereCollider>()->SetRadius(0.06f);
    MakeBody(go, 0.4f, true);
    // Set apart from the blast: the body switches itself off after three seconds whatever the
    // squad package does with it.
    go->AddComponent<DestroyAfter>()->destroyAfter = 3.0f;
    return go;
  });
}

Prefab ShellTemplate() {
  return Prefab("Shell", [] {
    GameObject* go = Shape("Shell", nullptr, PrimitiveType::kCylinder, {0.01f, 0.03f, 0.01f},
                           {0.8f, 0.65f, 0.2f, 1});
    go->SetLayer(kProjectileLayer);
    go->AddComponent<BoxCollider>()->SetSize({0.01f, 0.03f, 0.01f});
    MakeBody(go, 0.01f, true);
    go->AddComponent<DestroyAfter>()->destroyAfter = 1.5f;
    return go;
  });
}

}  // namespace

// Entry numbers are the contract with the code that takes objects from the pool, so existing
// entries must keep their places. The layer rule below is a global physics setting and reaches
// beyond this pool.
Poolmanager* MakePool(GameObject* host) {
  // Shells, grenades and rockets leave from beside the player's body and must not strike it.
  Physics::IgnoreLayerCollision(kProjectileLayer, kPlayerBodyLayer, true);
  auto* pool = host->AddComponent<Poolmanager>();
  // Must come before the set calls, which index without a bounds check. A new entry needs
  // kEntryCount raised as well.
  pool->Allbulletobjects.resize(pool::kEntryCount);
  // Writing the same entry twice silently replaces the first template. Literal numbers and pool
  // constants are mixed below, so a changed constant must not land on a number already used, such
  // as 16 or 17.
  auto set = [&](int entry, Prefab prefab, int maximum) {
    auto& e = pool->Allbulletobjects[static_cast<size_t>(entry)];
    e.Objecttoinstantiate = std::move(prefab);
    e.Maximumvalue = maximum;
  };
  const Color tracer{1.0f, 0.85f, 0.3f, 1};
  set(0, BotBulletTemplate("Riflebullet", tracer), 40);
  set(1, BotBulletTemplate("Shotgunbullet", tracer), 40);
  set(2, BotBulletTemplate("Smgbullet", tracer), 40);
  set(3, BotBulletTemplate("Sniperbullet", tracer), 20);
  set(4, BotBulletTemplate("Dualbullet1", {0.3f, 0.8f, 1.0f, 1}), 40);
  set(5, BotBulletTemplate("Dualbullet2", {0.3f, 0.8f, 1.0f, 1}), 40);
  set(6, BotBulletTemplate("Laserbullet", {1.0f, 0.2f, 0.2f, 1}), 40);
  set(7, BotBulletTemplate("Sixbulletset", tracer), 40);
  set(8, BotBulletTemplate("Machinebullet", tracer), 60);
  set(9, BotGrenadeTemplate("Botgrenade1"), 10);
  set(10, BotGrenadeTemplate("Botgrenade2"), 10);
  set(11, BotBulletTemplate("Missile2", {0.6f, 0.6f, 0.6f, 1}), 20);
  set(pool::kBotMuzzleFlash, PooledEffect("Muzzleflash", Vector3(0.2f), {1, 0.8f, 0.3f, 1}, 0.05f), 40);
  set(pool::kBotBulletMiss, PooledEffect("Bullethit", Vector3(0.1f), {0.6f, 0.55f, 0.5f, 1}, 0.5f), 40);
  set(pool::kBotArmourHit, PooledEffect("Armourhit", Vector3(0.15f), {1, 1, 0.8f, 1}, 0.5f), 20);
  set(pool::kGrenadeExplosion, ExplosionTemplate("Grenadeexplosion", true), 10);
  set(16, PooledEffect("Dust", Vector3(0.5f), {0.6f, 0.55f, 0.45f, 0.6f}, 1.0f), 10);
  set(17, PooledEffect("Smoke", Vector3(1.0f), {0.4f, 0.4f, 0.4f, 0.6f}, 1.5f), 10);
  set(pool::kPlayerGrenade, GrenadeTemplate(), 5);
  set(pool::kRocket, RocketTemplate(), 5);
  set(pool::kRocketExplosion, ExplosionTemplate("Rocketexplosion", false), 10);
  return pool;
}

raycastfire* MakeScanner(GameObject* camera) {
  auto* scanner = camera->AddComponent<raycastfire>();
  scanner->impactnormal = PooledEffect("Bullethole", Vector3(0.08f), {0.1f, 0.1f, 0.1f, 1}, 3.0f);
  scanner->impactnormalparticle =
      PooledEffect("Impactdust", Vector3(0.25f), {0.6f, 0.55f, 0.5f, 0.7f}, 0.6f);
  // Blood removes itself after a second, whereas the mark and dust above merely switch off and can
  // be shown again.
  scanner->BloodPart2 = SelfRemovingEffect("Blood", Vector3(0.3f), {0.6f, 0.0f, 0.0f, 0.9f}, 1.0f);
  return scanner;
}

// Looks on the entry first, then on its first child alone, which is where MakeGun puts the
// launcher's shooter. Returns null for a null entry, an entry without children, or a first child
// without a shooter.
Shooter* ShooterOf(GameObject* gunEntry) {
  if (!gunEntry) return nullptr;
  if (auto* s = gunEntry->GetComponent<Shooter>()) return s;
  if (gunEntry->transform().childCount() > 0) {
    return gunEntry->transform().GetChild(0)->gameObject()->GetComponent<Shooter>();
  }
  return nullptr;
}

// Returns the entry, not the object carrying the shooter; these differ for the launcher, so
// callers reach the shooter through ShooterOf. The index goes into the object's name only, and the
// wiring pointers are stored as given.
GameObject* MakeGun(const GunEntry& data, int index, const GunWiring& wiring) {
  const bool launcher = data.shooter == ShooterKind::kLauncher;
  GameObject* entry = CreateGameObject("Gun" + std::to_string(index), wiring.holder);
  entry->transform().SetLocalScale(vec3::kZero);  // hidden until the player shows it
  entry->SetActive(false);                        // switched on when first shown
  // The launcher's shooter sits one level down; every other gun's on the entry itself.
  GameObject* gun = launcher ? CreateGameObject("Launcher", &entry->transform()) : entry;
  // The hip offset goes on the object that carries the shooter, because the shooter's positions
  // are local to it. For the launcher that is the child, and the entry gets no offset.
  gun->transform().SetLocalPosition(data.normalPosition);

  const Color metal{0.2f, 0.2f, 0.22f, 1};
  GameObject* model = Shape("Model", &gun->transform(), PrimitiveType::kCube,
                            launcher ? Vector3(0.14f, 0.14f, 1.0f) : Vector3(0.06f, 0.1f, 0.6f),
                            metal);
  GameObject* hands = Shape("Hands", &gun->transform(), PrimitiveType::kCapsule,
                            {0.1f, 0.1f, 0.4f}, {0.8f, 0.65f, 0.5f, 1}, true);
  GameObject* muzzle = Shape("Muzzle", &gun->transform(), PrimitiveType::kSphere, Vector3(0.12f),
                             {1, 0.8f, 0.3f, 1});
  // Places the flash just past the front of the model: the launcher box is 1.0 long and reaches
  // 0.5 from its centre, so 0.55; the others are 0.6 long and reach 0.3, so 0.33.
  muzzle->transform().SetLocalPosition({0, 0.02f, launcher ? 0.55f : 0.33f});
  muzzle->AddComponent<DestroyAfter>()->destroyAfter = 0.05f;
  muzzle->SetActive(false);
  GameObject* clip = Shape("Clip", &gun->transform(), PrimitiveType::kCube, {0.04f, 0.12f, 0.06f},
                           metal);
  clip->transform().SetLocalPosition({0, -0.08f, 0.05f});
  GameObject* shellPos = CreateGameObject("ShellPos", &gun->transform());
  shellPos->transform().SetLocalPosition({0.05f, 0.03f, 0.05f});

  Shooter* shooter = nullptr;
  if (data.shooter == ShooterKind::kGeneric) {
    auto* rifle = gun->AddComponent<genericShooter>();
    // This shooter is paced by its clips, so the catalogue's fire and reload lengths set the
    // rifle's tempo.
    auto* clips = gun->AddComponent<Animation>();
    clips->AddClip("ready", 0.3f);
    clips->AddClip("fire", data.fireClip);
    clips->AddClip("reload", data.reloadClip);
    // These strings must match the AddClip names above, since the shooter finds its clips by name.
    rifle->readyAnim = "ready";
    rifle->fireAnim = "fire";
    rifle->reloadAnim = "reload";
    rifle->scalevalues = data.scale;
    shooter = rifle;
  } else {
    // The name and integer type must match what GenericShooter_Assault uses to track idle, firing
    // and reloading.
    gun->AddComponent<Animator>()->AddParameter("AnimCount", AnimatorParameterType::kInt);
    auto* assault = gun->AddComponent<GenericShooter_Assault>();
    assault->Shootdelay = data.shootDelay;
    assault->reloadcliptimeval = data.reloadClipTime;
    assault->reloadtimevalue = data.reloadTime;
    // Both flags derive from one kind, so they are never set together; a plain assault gun leaves
    // both false.
    assault->IsLauncher = launcher;
    assault->IsMachinegun = data.shooter == ShooterKind::kMachinegun;
    assault->Scalevalues = data.scale;
    if (launcher) {
      GameObject* barrel = CreateGameObject("BarrelEnd", &gun->transform());
      // The barrel end lies 0.2 beyond the launcher model's front (0.7 against 0.5).
      barrel->transform().SetLocalPosition({0, 0, 0.7f});
      auto* projectile = barrel->AddComponent<Projectile>();
      projectile->barrelEnd = &barrel->transform();
      assault->_Launcherprojectileref = projectile;
    }
    shooter = assault;
  }
  auto* sway = gun->AddComponent<weaponSway>();
  sway->myCamera = wiring.mainCamera;

  // One of the two branches above has set the pointer, so it is not null here. Fields common to
  // both classes belong below, class-specific ones in the branches.
  shooter->normalposition = data.normalPosition;
  shooter->aimposition = data.aimPosition;
  shooter->retractPos = data.retractPosition;
  shooter->aimFOV = data.aimFov;
  shooter->normalFOV = data.normalFov;
  shooter->weaponaimFOV = data.weaponAimFov;
  shooter->weaponnormalFOV = data.weaponNormalFov;
  shooter->speed = data.aimSpeed;
  shooter->twohanded = data.twohanded;
  // The clip size and the rounds loaded at the start are separate values, so a gun can begin with
  // a partly filled clip.
  shooter->ammoToReload = data.clip;
  shooter->currentammo = data.clipStart;
  shooter->ammo = data.reserve;
  shooter->projectilecount = data.projectilecount;
  shooter->DelayForShoot = data.delayForShoot;
  shooter->shellejectdelay = data.shellEjectDelay;
  shooter->player = wiring.player;
  shooter->weaponRoot = wiring.weaponRoot;
  shooter->Cam = wiring.mainCamera;
  shooter->weaponcamera = wiring.weaponCamera;
  shooter->rayfirer = wiring.rayfirer;
  shooter->muzzle = &muzzle->transform();
  shooter->clipShell = &clip->transform();
  shooter->shellPos = &shellPos->transform();
  // The launcher keeps a default Prefab here, so code that ejects cases must allow for a gun
  // without one.
  if (!launcher) shooter->shell = ShellTemplate();
  shooter->Hands = hands;
  // Hands and muzzle stay out of this list, so hiding the gun's parts does not by itself hide
  // them.
  shooter->GunMesh = {model, clip};
  // Two sources on one object let a shot sound without replacing the ready, reload or empty clip.
  shooter->myAudioSource = gun->AddComponent<AudioSource>();
  shooter->fireAudioSource = gun->AddComponent<AudioSource>();
  const std::string n = data.name;
  shooter->fireSound = MakeAudioClip(n + " fire", launcher ? 0.8f : 0.25f);
  shooter->emptySound = MakeAudioClip(n + " empty", 0.2f);
  shooter->readySound = MakeAudioClip(n + " ready", 0.4f);
  shooter->reloadSound = MakeAudioClip(n + " reload", 1.2f);
  return entry;
}

ThrowGrenade* MakeGrenadeThrower(Transform* parent, Transform* startPoint) {
  GameObject* go = CreateGameObject("Grenadescriptref", parent);
  auto* thrower = go->AddComponent<ThrowGrenade>();
  thrower->startPoint = startPoint;
  // Starts inactive, so the thrower does nothing until other code activates its object.
  go->SetActive(false);
  return thrower;
}

}  // namespace weapons
