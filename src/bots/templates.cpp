/*
 * Builds bots in code, creating game objects and wiring their components together through
 * pointers. RegisterBotTemplates stores two factories per kind number; when one runs, it looks up
 * that kind's data and returns a newly built object, so the skydiver and the ground bot of one
 * number take their uniform colour from the same entry. The bullet and effect prefabs also build
 * from a lambda. DropZoneBounds fills in the bounds of bake settings, and LevelNavigation needs
 * its settings complete before Awake bakes the mesh.
 */
#include "bots/templates.h"

#include <memory>
#include <string>

#include "battle/level_placement.h"
#include "bots/aiplayerflycontroller.h"
#include "bots/aiproperties.h"
#include "bots/bot_data.h"
#include "bots/spawning.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/render_state.h"
#include "platform/squadai/squadai.h"

namespace bots {

using namespace platform;

namespace {

// Makes a new material at each call, even for a name used before, so parts share one only when
// they are handed the same pointer.
std::shared_ptr<Material> Paint(std::string name, Color color) {
  return std::make_shared<Material>(Material{std::move(name), color, ""});
}

// What sets one soldier kind apart: data/bots.json, template n.
const BotTemplate& KindOf(int n) {
  // Kind numbers start at 1 and wrap round the list: with 4 kinds, n = 6 gives (6 - 1) % 4 = 1,
  // the second entry. n must be at least 1, because n - 1 is cast to an unsigned type, and the
  // list must not be empty.
  const auto& kinds = ShippedBotTemplates();
  return kinds[static_cast<size_t>(n - 1) % kinds.size()];
}

// Makes one body part whose collider and visible shape come from the same size, so what is seen is
// what can be hit.
GameObject* Part(Transform* parent, const std::string& name, const Vector3& local, const Vector3& size,
                 int layer, const std::string& tag, const std::shared_ptr<Material>& paint, bool sphere) {
  GameObject* part = CreateGameObject(name, parent);
  part->transform().SetLocalPosition(local);
  part->SetLayer(layer);
  part->SetTag(tag);
  if (sphere) {
    // A sphere takes its size from x alone: 0.3 across gives a radius of 0.15.
    part->AddComponent<SphereCollider>()->SetRadius(size.x * 0.5f);
  } else {
    part->AddComponent<BoxCollider>()->SetSize(size);
  }
  auto* body = part->AddComponent<Rigidbody>();
  // Kinematic parts follow the bot's transform instead of falling away from it; the mass matters
  // once a part is released to the physics.
  body->SetIsKinematic(true);
  body->SetMass(sphere ? 5.0f : 15.0f);
  auto* look = part->AddComponent<MeshRenderer>();
  look->SetShape(sphere ? PrimitiveType::kSphere : PrimitiveType::kCube, size);
  look->SetSharedMaterial(paint);
  return part;
}

// A ground bot's health as made, before the level's own value replaces it.
constexpr float kTemplateHealth = 60.0f;

// Assembles a ground bot from the root down: hit boxes, gun, squad components, then the game's own
// properties. Pieces used by several components, such as the muzzle and the animator, are created
// first and passed on by pointer.
GameObject* BuildGroundBot(int n) {
  const BotTemplate& kind = KindOf(n);
  auto uniform = Paint("uniform" + std::to_string(n), kind.uniform);
  auto skin = Paint("skin", {0.8f, 0.65f, 0.5f, 1});
  GameObject* bot = CreateGameObject("Character" + std::to_string(n));
  Transform* root = &bot->transform();

  // Body parts: kinematic hit boxes that become a ragdoll at death.
  struct Box {
    const char* name;
    Vector3 at, size;
    float multiplier;
    bool sphere;
  };
  // Heights are measured from the feet and the boxes nearly join: hips 0 to 1.0, spine 0.975 to
  // 1.525, head 1.53 to 1.83. Changing one means moving its neighbours, and the agent's height of
  // 1.8 below.
  const Box boxes[] = {{"Hips", {0, 0.5f, 0}, {0.45f, 1.0f, 0.3f}, 0.7f, false},
                       {"Spine", {0, 1.25f, 0}, {0.5f, 0.55f, 0.3f}, 1.0f, false},
                       {"NeckHead", {0, 1.68f, 0}, {0.3f, 0.3f, 0.3f}, 3.0f, true}};
  auto* health = bot->AddComponent<AIHealth>();
  // The spawner gives every bot its level's health after the team set-up, so this value only
  // sets its bullets' damage (health / 20): 3 a bullet keeps the two computer squads from
  // wiping each other out before the player has landed, while their shots at the player (a
  // separate damage) are as hard as before.
  health->health = kTemplateHealth;
  for (const Box& b : boxes) {
    // Armour changes the spine box alone: it moves from layer 0 to 21 and its damage factor drops
    // from 1.0 to 0.6. Hips and head keep the table's factors.
    const bool armoured = kind.armour && std::string(b.name) == "Spine";
    GameObject* part = Part(root, b.name, b.at, b.size, armoured ? 21 : 0, "HitBox",
                            b.sphere ? skin : uniform, b.sphere);
    part->AddComponent<HitBox>()->damageMultiplier = armoured ? 0.6f : b.multiplier;
    health->bodyColliders.emplace_back(part->GetComponent<Collider>());
  }
  health->shields = health->maxShields = kind.shields;

  GameObject* gun = CreateGameObject("Gun", root);
  gun->transform().SetLocalPosition({0.22f, 1.35f, 0.3f});
  GameObject* spawn = CreateGameObject("Bulletspawn", &gun->transform());
  // The muzzle ends up 0.3 + 0.45 = 0.75 ahead of the root, well clear of the bot's own boxes,
  // which reach 0.15 forward. Bullets, flash and aiming all use this one point.
  spawn->transform().SetLocalPosition({0, 0, 0.45f});
  auto* aigun = gun->AddComponent<AIGun>();
  aigun->fireInterval = kind.fireInterval;
  aigun->burstShots = kind.burstShots;
  aigun->burstPause = kind.burstPause;
  aigun->pellets = kind.pellets;
  aigun->spread = kind.spread;
  aigun->range = kind.range;
  aigun->muzzleFlashEntry = 12;
  aigun->bulletSpawnPoint = spawn;
  aigun->flashPoint = spawn;
  auto* gunLook = gun->AddComponent<MeshRenderer>();
  gunLook->SetShape(PrimitiveType::kCube, {0.08f, 0.12f, 0.7f});
  gunLook->SetSharedMaterial(Paint("gunmetal", {0.15f, 0.15f, 0.15f, 1}));
  GameObject* effects = CreateGameObject("Guneffects", &spawn->transform());
  effects->AddComponent<battle::Disableit>()->Timedelay = 0.1f;
  // Starts switched off, so that no flash shows until the effect is activated through the
  // properties' Guneffects.
  effects->SetActive(false);
  GameObject* deadParticle = CreateGameObject("Botdeadparticle", root);
  deadParticle->SetActive(false);

  auto* agent = bot->AddComponent<NavMeshAgent>();
  agent->SetRadius(0.4f);
  agent->SetHeight(1.8f);
  agent->SetAngularSpeed(360.0f);
  auto* target = bot->AddComponent<AITarget>();
  // Sight reaches at least 15 beyond the gun's range and is never below 60: a range of 30 gives
  // 60, a range of 100 gives 115.
  target->sightRange = std::max(60.0f, kind.range + 15.0f);
  auto* rotate = bot->AddComponent<AIRotateToAim>();
  rotate->aimPivot = spawn;
  rotate->reactionTime = kind.reactionTime;
  rotate->aimError = kind.aimError;
  rotate->aimErrorPerMetre = kind.aimErrorPerMetre;
  rotate->aimErrorPerSpeed = kind.aimErrorPerSpeed;
  rotate->aimSettleTime = kind.aimSettleTime;
  rotate->aimSettled = kind.aimSettled;
  rotate->recoilPerShot = kind.recoilPerShot;
  auto* animator = bot->AddComponent<Animator>();
  auto* animation = bot->AddComponent<AIAnimation>();
  animation->animator = animator;
  // Kinds that are not animated leave this pointer as the component made it, though they still
  // have an animator.
  if (kind.animated) animation->Botfireanimator1 = animator;
  auto* voice = bot->AddComponent<AudioSource>();
  auto* sound = bot->AddComponent<AISound>();
  sound->source = voice;
  sound->fireClip = MakeAudioClip("bot_shot", 0.3f);
  sound->hurtClip = MakeAudioClip("bot_hurt", 0.5f);
  sound->deathClip = MakeAudioClip("bot_death", 1.0f);
  if (kind.cover) bot->AddComponent<AICoverFinder>();
  bot->AddComponent<AIBase>();

  GameObject* icon = CreateGameObject("Mapicon", root);
  icon->transform().SetLocalPosition({0, 0, 0});
  auto* iconLook = icon->AddComponent<MeshRenderer>();
  iconLook->SetShape(PrimitiveType::kPlane, {3, 0.01f, 3});
  GameObject* label = CreateGameObject("Nametext", root);
  label->transform().SetLocalPosition({0, 2.2f, 0});

  auto* properties = bot->AddComponent<AIproperties>();
  properties->_Currentbullettype = kind.bullet;
  properties->AIanim = animator;
  properties->Guneffects = effects;
  properties->Botdeadparticle = deadParticle;
  properties->Stopingdistance = 6.0f;
  properties->Damagetoplayer = kind.damageToPlayer;
  // A second audio source, apart from the one AISound plays through, so movement sounds and shots
  // do not compete for one source.
  properties->BotAudiosource = bot->AddComponent<AudioSource>();
  properties->Movesounds = {MakeAudioClip("footsteps_gravel", 1.2f), MakeAudioClip("footsteps_grass", 1.2f)};
  auto* map = bot->AddComponent<CheckMapobject>();
  map->Iconobj = icon;
  map->Nametext = label;
  return bot;
}

// Assembles a falling bot: the root has a free rigidbody and a capsule, and the kinematic parts
// ride along as hit areas. It gets no gun, health or nav agent here; n is passed on in
// CreateAIplayer.
GameObject* BuildSkydiver(int n) {
  const BotTemplate& kind = KindOf(n);
  auto uniform = Paint("uniform" + std::to_string(n), kind.uniform);
  GameObject* bot = CreateGameObject("InitialCharacter" + std::to_string(n));
  bot->SetLayer(27);
  bot->SetTag("AIhitbox");
  Transform* root = &bot->transform();
  auto* body = bot->AddComponent<Rigidbody>();
  body->SetMass(70.0f);
  body->SetDrag(0.5f);
  auto* shape = bot->AddComponent<CapsuleCollider>();
  shape->SetRadius(0.35f);
  shape->SetHeight(1.8f);
  // Here the root sits at the middle of the body, not at the feet as on the ground bot: the
  // capsule runs from -0.9 to 0.9, so the pelvis centre is below zero.
  GameObject* pelvis = Part(root, "Pelvis", {0, -0.3f, 0}, {0.45f, 0.9f, 0.3f}, 27, "AIhitbox", uniform, false);
  Part(root, "Chest", {0, 0.4f, 0}, {0.5f, 0.55f, 0.3f}, 27, "AIhitbox", uniform, false);
  Part(root, "Head", {0, 0.85f, 0}, {0.3f, 0.3f, 0.3f}, 27, "AIhitbox",
       Paint("skin", {0.8f, 0.65f, 0.5f, 1}), true);
  GameObject* chute = CreateGameObject("parachute", &pelvis->transform());
  // Measured from the pelvis, which is itself at -0.3, so the canopy hangs 4.7 above the root.
  chute->transform().SetLocalPosition({0, 5.0f, 0});
  auto* canopy = chute->AddComponent<MeshRenderer>();
  canopy->SetShape(PrimitiveType::kSphere, {6, 1.5f, 4});
  GameObject* left = CreateGameObject("Leftpoint", root);
  left->transform().SetLocalEulerAngles({0, -90, 0});
  GameObject* right = CreateGameObject("Rightpoint", root);
  right->transform().SetLocalEulerAngles({0, 90, 0});
  bot->AddComponent<Animator>();
  auto* fly = bot->AddComponent<AIplayerflycontroller>();
  // The flag has to be set before the direct UpdateMe call to be seen by it. The canopy and its
  // paints are assigned afterwards, so these values are the ones that stand.
  fly->Assignvaluesnow = true;
  fly->UpdateMe();
  fly->Parchutematobj = canopy;
  fly->Allparachutemats = {Paint("chute_olive", {0.4f, 0.45f, 0.3f, 1}), Paint("chute_sand", {0.75f, 0.7f, 0.55f, 1}),
                           Paint("chute_grey", {0.55f, 0.55f, 0.58f, 1})};
  bot->AddComponent<CreateAIplayer>()->AIplayerIndexvalue = n;
  return bot;
}

}  // namespace

void RegisterBotTemplates() {
  for (int n = 1; n <= kBotKinds; ++n) {
    // n is captured by value because the factories run after this loop has ended.
    Resources::Register("InitialCharacter" + std::to_string(n), [n] { return BuildSkydiver(n); });
    Resources::Register("Character" + std::to_string(n), [n] { return BuildGroundBot(n); });
  }
}

Prefab BotBulletPrefab() {
  return Prefab("Botbullet", [] {
    GameObject* bullet = CreateGameObject("Botbullet");
    bullet->AddComponent<AIBullet>();
    auto* look = bullet->AddComponent<MeshRenderer>();
    look->SetShape(PrimitiveType::kCapsule, {0.03f, 0.03f, 0.25f});
    look->SetSharedMaterial(Paint("tracer", {1.0f, 0.85f, 0.3f, 1}));
    return bullet;
  });
}

Prefab BotEffectPrefab(std::string name, Color color, float seconds) {
  // The captures are copies, since the factory can run long after the arguments are gone.
  return Prefab(name, [name, color, seconds] {
    GameObject* effect = CreateGameObject(name);
    effect->AddComponent<battle::Disableit>()->Timedelay = seconds;
    auto* look = effect->AddComponent<MeshRenderer>();
    look->SetShape(PrimitiveType::kSphere, {0.2f, 0.2f, 0.2f});
    look->SetSharedMaterial(Paint(name, color));
    return effect;
  });
}

// Lays a rectangle along the heading and takes the upright box round its four corners. With
// forward (1, 0, 0), behind 50, ahead 200 and halfWidth 40, a marker at the origin gives x from
// -50 to 200 and z from -40 to 40; a diagonal heading gives a box larger than the rectangle.
void DropZoneBounds(const Vector3& marker, const Vector3& forward, float behind, float ahead,
                    float halfWidth, float bottom, float top, NavMeshBuildSettings& settings) {
  Vector3 along = Normalized(Vector3(forward.x, 0, forward.z));
  // A heading straight up or down has no length on the ground. Without this fallback all four
  // corners would collapse onto the marker.
  if (SqrMagnitude(along) < 1e-6f) along = vec3::kForward;
  const Vector3 side(along.z, 0, -along.x);
  const Vector3 base(marker.x, 0, marker.z);
  // The limits start inside out, so the first corner replaces both.
  Vector3 lo(1e9f), hi(-1e9f);
  for (float a : {-behind, ahead}) {
    for (float s : {-halfWidth, halfWidth}) {
      const Vector3 p = base + along * a + side * s;
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
  }
  using F = AIplayerflycontroller;
  // Only the two bounds are written; the caller's other bake settings stay as they were.
  settings.boundsMin = {std::max(lo.x, F::kMinX), bottom, std::max(lo.z, F::kMinZ)};
  settings.boundsMax = {std::min(hi.x, F::kMaxX), top, std::min(hi.z, F::kMaxZ)};
}

void LevelNavigation::Awake() {
  // Colliders placed just before this must reach the physics scene first, or the bake could work
  // from their old positions.
  Physics::SyncTransforms();
  baked = NavMesh::Bake(settings);
  if (!baked) log::Error("LevelNavigation: the level's nav mesh could not be baked; bots will stand still");
}

}  // namespace bots
