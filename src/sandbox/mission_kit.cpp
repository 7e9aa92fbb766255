/*
 * Puts the whole mission kit into the scene from code: screen texts, player with camera and guns,
 * car, the four mission markers, people, money and crates. BuildMissionKit runs the steps, and one
 * MissionKit travels through them, collecting handles that later steps read back. The canvas must
 * come first, because the crosshair, the grenade counter and the ammo icons hang on it; the
 * character must be in the kit before a gun is built, because each gun takes its Player from
 * there. The small helpers at the top only create and dress objects and keep no state.
 */
#include "sandbox/mission_kit.h"

#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/render_state.h"
#include "platform/ui/ui.h"
#include "player/cameras.h"
#include "sandbox/catchable_items.h"
#include "sandbox/fp_character.h"
#include "sandbox/hud.h"
#include "sandbox/mission_kinds.h"
#include "sandbox/pedestrian.h"
#include "weapons/crosshair.h"
#include "weapons/effects.h"
#include "weapons/grenade_slot.h"
#include "weapons/gun_clips.h"
#include "weapons/gun_controller.h"
#include "weapons/gun_effects.h"
#include "weapons/weapon_selection.h"

namespace sandbox {

using namespace platform;

namespace {

// `local` is measured in the parent's space, so nested parts add up and turn with their parent.
// With a null parent the object has no parent to measure from and `local` is its place in the
// world.
GameObject* Child(const std::string& name, GameObject* parent, const Vector3& local = vec3::kZero) {
  GameObject* go = CreateGameObject(name, parent ? &parent->transform() : nullptr);
  go->transform().SetLocalPosition(local);
  return go;
}

// Adds a renderer and no collider. Whatever must block, be hit or be walked into gets its collider
// from the caller, with a size that has to be kept in step with the drawn one.
MeshRenderer* Look(GameObject* go, PrimitiveType shape, const Vector3& size, const Color& color) {
  auto* r = go->AddComponent<MeshRenderer>();
  r->SetShape(shape, size);
  r->material().name = go->name();
  r->material().color = color;
  return r;
}

// ---- interface

GameObject* UiElement(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 offset,
                      Vector2 size) {
  // `anchor` is a fraction of the parent's area, {0, 0} bottom left to {1, 1} top right, and
  // `offset` is counted from that point. Both anchor corners sit on the same point, so the size
  // delta is simply the element's size.
  GameObject* go = CreateGameObject(name, &parent->transform());
  RectTransform* rect = RectTransform::Of(go);
  rect->SetAnchors(anchor);
  rect->SetSizeDelta(size);
  rect->SetAnchoredPosition(offset);
  return go;
}

Text* UiText(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 offset,
             Vector2 size, int fontSize) {
  // Text is never a raycast target, so a label lying over a button does not take the press meant
  // for it.
  Text* t = UiElement(name, parent, anchor, offset, size)->AddComponent<Text>();
  t->SetFontSize(fontSize);
  t->SetAlignment(TextAnchor::kMiddleCenter);
  t->SetRaycastTarget(false);
  return t;
}

Image* UiImage(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 offset,
               Vector2 size, Color color, bool touches) {
  // `touches` decides whether the image catches the pointer. Only the starting button asks for it;
  // a backdrop or icon that did would swallow presses aimed at what it overlaps.
  Image* image = UiElement(name, parent, anchor, offset, size)->AddComponent<Image>();
  image->SetColor(color);
  image->SetRaycastTarget(touches);
  image->SetSprite(std::make_shared<Sprite>(Sprite{name, size, color}));
  return image;
}

// Stores the MainHUD in the kit and returns the canvas for later parts to hang on. No pointer to
// the texts or the button is handed to MainHUD or kept in the kit, so before renaming an element,
// look for code that finds it by name.
GameObject* BuildHud(MissionKit& kit) {
  GameObject* canvas = CreateGameObject("MainHUD");
  // The result is dropped on purpose: as in UiElement, the call gives a fresh object its
  // rectangle, which the children's anchors are measured against.
  RectTransform::Of(canvas);
  canvas->AddComponent<Canvas>()->SetSortingOrder(5);
  // A scene may already have its own event system. One is made only when there is neither a
  // current one nor an object of that name, so building the kit does not add a second.
  if (!EventSystem::current() && !GameObject::Find("EventSystem")) {
    CreateGameObject("EventSystem")->AddComponent<EventSystem>();
  }
  // The containers cover the screen, so their texts' anchors are places on the screen.
  auto cover = [](GameObject* go) {
    // Anchors on opposite corners with a zero size delta stretch the element to exactly its
    // parent's area. This replaces the anchor and size given to UiElement, so those arguments have
    // no effect for the two containers.
    RectTransform* rect = RectTransform::Of(go);
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
    rect->SetSizeDelta({0, 0});
    return go;
  };
  GameObject* missions = cover(UiElement("MissionsContainer", canvas, {0.5f, 0.5f}, {0, 0}, {0, 0}));
  // Backdrop, text and button share one anchor, a fifth of the way up the screen. Their offsets
  // (0, +10 and -28) only arrange them around it, so moving the group means changing all three
  // anchors alike.
  UiImage("MissionDescriptionBG", missions, {0.5f, 0.2f}, {0, 0}, {620, 90}, {0, 0, 0, 0.6f}, false);
  UiText("MissionDescriptionText", missions, {0.5f, 0.2f}, {0, 10}, {600, 50}, 24);
  Image* start = UiImage("MissionStartingButton", missions, {0.5f, 0.2f}, {0, -28}, {200, 36},
                         {0.2f, 0.7f, 0.2f, 0.9f}, true);
  start->gameObject()->AddComponent<Button>();
  UiText("MissionMinimalInformationText", missions, {0.5f, 0.8f}, {0, 0}, {700, 60}, 32);
  UiText("MisisionSpecificInformationText", missions, {0.5f, 0.7f}, {0, 0}, {700, 40}, 22);
  // The money in the top-right corner, clear of the crosshair.
  GameObject* scores = cover(UiElement("ScoresContainer", canvas, {1.0f, 1.0f}, {0, 0}, {0, 0}));
  UiText("ScoreText", scores, {1.0f, 1.0f}, {-120, -40}, {200, 50}, 28);
  kit.hud = canvas->AddComponent<MainHUD>();
  return canvas;
}

// ---- the gun set

std::shared_ptr<AudioClip> Clip(const std::string& name, float seconds) {
  return MakeAudioClip(name, seconds);
}

// Each call adds another AudioSource, even on an object that already has some, so each sound keeps
// its own clip and can play over the others. Keep the returned reference: the object's sources
// cannot be told apart by type.
Ref<AudioSource> Sound(GameObject* on, const std::string& name, float seconds) {
  auto* s = on->AddComponent<AudioSource>();
  s->SetClip(Clip(name, seconds));
  return s;
}

// One row of the gun table in BuildCharacter. Rows are filled by position, and the three flags
// stand side by side, so reordering them would still compile and quietly swap their meanings.
struct GunKind {
  std::string name;
  std::string clipSet;
  bool unarmed = false, shotgun = false, alternate = false;
  int clipSize = 30, reserve = 90;
  float damage = 10.0f;
};

// The function inside captures nothing, so it can run long after the build has returned. The same
// holds for the casing and the crate debris.
Prefab ImpactPrefab() {
  return Prefab("GunImpact", [] {
    GameObject* go = CreateGameObject("GunImpact");
    go->SetLayer(2);
    Look(go, PrimitiveType::kSphere, Vector3(0.1f), {1.0f, 0.8f, 0.3f, 1.0f});
    return go;
  });
}

// The collider and the light body let a casing drop and bounce, and the lifetime keeps casings
// from gathering in the scene during long fire.
Prefab CasingPrefab() {
  return Prefab("BulletCasing", [] {
    GameObject* go = CreateGameObject("BulletCasing");
    go->SetLayer(2);
    Look(go, PrimitiveType::kCylinder, {0.02f, 0.05f, 0.02f}, {0.8f, 0.6f, 0.2f, 1.0f});
    go->AddComponent<BoxCollider>()->SetSize({0.02f, 0.05f, 0.02f});
    go->AddComponent<Rigidbody>()->SetMass(0.01f);
    go->AddComponent<weapons::Destroy>()->lifetime = 2.0f;
    return go;
  });
}

// Needs kit.character to be set. All guns share one view, crosshair and grenade slot, while
// models, icons and sounds are made per gun. For an unarmed kind the muzzle, smoke, casing, sight,
// projectile and icon fields stay unset, so code using them must allow for that.
weapons::Gun_Controller* BuildGun(const GunKind& kind, GameObject* parent, MissionKit& kit,
                                  player::CameraController* look, Camera* weaponCamera,
                                  GameObject* crosshair, GameObject* grenadeSlot, GameObject* hud) {
  // A quarter metre right of and below the weapon camera and half a metre ahead of it, since the
  // parent sits exactly at that camera.
  GameObject* gunObject = Child(kind.name, parent, {0.25f, -0.25f, 0.5f});
  // The gun turns itself half round when it starts: built facing back, it then faces forward.
  gunObject->transform().SetLocalRotation(quat::Euler(0.0f, 180.0f, 0.0f));
  auto* gun = gunObject->AddComponent<weapons::Gun_Controller>();
  auto* animator = gunObject->AddComponent<Animator>();
  gun->animator = animator;
  gun->isUnarmed = kind.unarmed;
  gun->IsShotgun = kind.shotgun;
  gun->HasAlternateFireMode = kind.alternate;
  // The gun starts with a full clip: the rifle's row gives 30 loaded and 90 in reserve.
  gun->AmmoQuantity = kind.clipSize;
  gun->AmmoReserve = kind.reserve;
  gun->damage = kind.damage;
  gun->mainCamera = look;
  gun->weaponCamera = weaponCamera;
  gun->Player = kit.character.get();
  gun->Impact = ImpactPrefab();
  gun->Crosshair_ = crosshair;
  gun->GrenadeSlot_ = grenadeSlot;
  if (!kind.unarmed) {
    Look(gunObject, PrimitiveType::kCube, {0.08f, 0.12f, 0.6f}, {0.15f, 0.15f, 0.15f, 1.0f});
    // The body is 0.6 long and centred, so it ends at 0.3; the muzzle at 0.35 sits just beyond it.
    // Being a child, it follows the half turn described above.
    GameObject* muzzle = Child("Muzzle", gunObject, {0.0f, 0.03f, 0.35f});
    gun->MuzzleFlash1 = Child("MuzzleFlash1", muzzle);
    Look(gun->MuzzleFlash1.get(), PrimitiveType::kSphere, Vector3(0.12f), {1, 0.9f, 0.4f, 1});
    gun->MuzzleFlash2 = Child("MuzzleFlash2", muzzle);
    Look(gun->MuzzleFlash2.get(), PrimitiveType::kSphere, Vector3(0.08f), {1, 1, 0.7f, 1});
    gun->heatDistortion = Child("HeatDistortion", muzzle);
    GameObject* flashLight = Child("MuzzleFlashLight", muzzle);
    auto* light = flashLight->AddComponent<Light>();
    light->type = LightType::kPoint;
    light->color = {1.0f, 0.8f, 0.4f, 1.0f};
    light->range = 4.0f;
    flashLight->AddComponent<weapons::LightFlickering>();
    gun->MuzzleFlashLight = flashLight;
    GameObject* ejector = Child("ShellEjecting", gunObject, {0.05f, 0.05f, 0.1f});
    ejector->AddComponent<weapons::ShellEject>()->bulletCasing = CasingPrefab();
    gun->ShellEjecting = ejector;
    gun->Smoke = Child("Smoke", muzzle)->AddComponent<weapons::SmokeEmitter>();
    GameObject* sight = Child("Collimator", gunObject, {0.0f, 0.09f, 0.0f});
    sight->AddComponent<weapons::Collimator>();
    gun->Collimator_ = sight;
    GameObject* projectile = Child("Projectile", muzzle);
    auto* launcher = projectile->AddComponent<weapons::ExplosiveLauncher>();
    launcher->speed = 30.0f;
    launcher->upSpeed = 1.0f;
    launcher->explodeOnContact = true;
    // Switched off while lifecycle calls are still held back, so the launcher does not go off as
    // the scene starts. The gun holds the reference to it.
    projectile->SetActive(false);
    gun->Projectile_ = projectile;
    // The icons hang on the canvas, not on the gun, so hiding the gun does not hide them. Both
    // icons of both armed guns share one spot, so showing more than one at a time would stack
    // them; the gun's name in front keeps their names distinct.
    gun->AmmoIcon1 = UiImage(kind.name + "_AmmoIcon1", hud, {0, 0}, {140, 40}, {30, 30},
                             {1, 1, 1, 1}, false)->gameObject();
    gun->AmmoIcon2 = UiImage(kind.name + "_AmmoIcon2", hud, {0, 0}, {140, 40}, {30, 30},
                             {1, 0.5f, 0.2f, 1}, false)->gameObject();
  }
  // Outside the block above, so the unarmed kind can throw too. Unlike the projectile, this
  // launcher keeps its own default speeds and contact setting.
  GameObject* hand = Child("HandGrenade", gunObject, {-0.2f, 0.0f, 0.3f});
  hand->AddComponent<weapons::ExplosiveLauncher>();
  hand->SetActive(false);
  gun->Grenade_ = hand;
  GameObject* sounds = Child("Sounds", gunObject);
  gun->FireSound = Sound(sounds, kind.shotgun ? "ShotgunFire" : "RifleFire", 0.3f);
  gun->DryFireSound = Sound(sounds, "DryFire", 0.2f);
  // Pointers to the eight fields let one loop fill them. The order matters: entry 0 gets
  // "ReloadPart1", and the loop's bound must match the array's length.
  Ref<AudioSource>* parts[] = {&gun->ReloadPart1Sound, &gun->ReloadPart2Sound, &gun->ReloadPart3Sound,
                               &gun->ReloadPart4Sound, &gun->ReloadPart5Sound, &gun->ReloadPart6Sound,
                               &gun->ReloadPart7Sound, &gun->ReloadPart8Sound};
  for (int i = 0; i < 8; ++i) *parts[i] = Sound(sounds, "ReloadPart" + std::to_string(i + 1), 0.3f);
  gun->CockSound = Sound(sounds, "Cock", 0.3f);
  gun->RetrieveSound = Sound(sounds, "Retrieve", 0.4f);
  gun->PutawaySound = Sound(sounds, "Putaway", 0.4f);
  gun->ZoomSound = Sound(sounds, "Zoom", 0.2f);
  gun->MeleeSound = Sound(sounds, "Melee", 0.3f);
  gun->SwitchSound = Sound(sounds, "Switch", 0.2f);
  gun->BoltPart1Sound = Sound(sounds, "BoltPart1", 0.2f);
  gun->BoltPart2Sound = Sound(sounds, "BoltPart2", 0.2f);
  gun->FlapPart1Sound = Sound(sounds, "FlapPart1", 0.2f);
  gun->FlapPart2Sound = Sound(sounds, "FlapPart2", 0.2f);
  gun->SlideSound = Sound(sounds, "Slide", 0.3f);
  gun->RemovingSafetyPin = Sound(sounds, "SafetyPin", 0.3f);
  gun->Throw = Sound(sounds, "Throw", 0.3f);
  // Must drive the same animator the gun holds; `clipSet` picks the animations by the name in the
  // gun table.
  auto* clips = gunObject->AddComponent<weapons::GunClipPlayer>();
  clips->clipSet = kind.clipSet;
  clips->gun = gun;
  clips->animator = animator;
  return gun;
}

// Builds a chain of body, eye, weapon camera, weapon set and guns, so turning the body or tilting
// the eye carries the guns along.
void BuildCharacter(const MissionSite& site, MissionKit& kit, GameObject* hud) {
  GameObject* body = CreateGameObject("MainCharacter");
  body->SetTag("Player");
  // The small lift keeps the capsule from starting inside the ground.
  body->transform().SetPosition(site.playerStart + vec3::kUp * 0.05f);
  body->transform().SetRotation(quat::Euler(0.0f, site.playerYaw, 0.0f));
  auto* capsule = body->AddComponent<CharacterController>();
  capsule->SetHeight(1.8f);
  capsule->SetRadius(0.4f);
  // Half the height, which puts the body's origin at the feet. The eye's 1.6 below is therefore
  // height above the soles.
  capsule->SetCenter({0.0f, 0.9f, 0.0f});
  auto* character = body->AddComponent<FPCharacter>();
  character->footstepSound = Sound(body, "Footstep", 0.3f);
  kit.character = character;

  GameObject* eye = Child("MainCamera", body, {0.0f, 1.6f, 0.0f});
  eye->SetTag("MainCamera");
  eye->AddComponent<Camera>()->SetFieldOfView(60.0f);
  auto* look = eye->AddComponent<player::CameraController>();
  look->playerBody = &body->transform();
  kit.mainCamera = eye;

  GameObject* gunEye = Child("WeaponCamera", eye);
  auto* weaponCamera = gunEye->AddComponent<Camera>();
  // The higher depth draws this camera after the main one, so the guns appear over the world. Its
  // field of view equals the main camera's; change both together to keep guns and view lined up.
  weaponCamera->SetDepth(1.0f);
  weaponCamera->SetFieldOfView(60.0f);

  GameObject* crosshairObject = Child("Crosshair", hud);
  kit.crosshair = crosshairObject->AddComponent<weapons::Crosshair>();
  GameObject* grenadeObject = Child("GrenadeSlot", hud);
  kit.grenadeSlot = grenadeObject->AddComponent<weapons::GrenadeSlot>();
  // One counter serves all the guns, so switching weapons does not bring new grenades.
  kit.grenadeSlot->grenadeQuantity = site.grenades;

  GameObject* set = Child("Weapons", gunEye);
  // The order of rows is the order of kit.guns, which callers index; add new kinds at the end.
  const GunKind kinds[] = {
      {"Unarmed", "unarmed", true, false, false, 0, 0, 5.0f},
      {"AssaultRifle", "rifle", false, false, true, 30, 90, 10.0f},
      {"Shotgun", "shotgun", false, true, true, 8, 32, 40.0f},
  };
  for (const GunKind& kind : kinds) {
    kit.guns.emplace_back(
        BuildGun(kind, set, kit, look, weaponCamera, crosshairObject, grenadeObject, hud));
  }
  kit.weapons = set->AddComponent<weapons::WeaponSelection>();
}

// ---- the world's pieces

template <class Kind>
Kind* Marker(const std::string& name, const Vector3& at, int index, const std::string& text,
             const Color& color) {
  // `Kind` must be a mission type with `index` and `missionText`. The centre is 1 m up and the box
  // 2.4 m high, so it reaches from 0.2 m below the spot to 2.2 m above it and a walking character
  // is sure to enter it.
  GameObject* go = CreateGameObject(name);
  go->transform().SetPosition(at + vec3::kUp * 1.0f);
  Look(go, PrimitiveType::kCylinder, {2.4f, 0.05f, 2.4f}, color);
  auto* trigger = go->AddComponent<BoxCollider>();
  trigger->SetSize({2.4f, 2.4f, 2.4f});
  // As a trigger the box reports who enters; without this it would be a solid block that keeps the
  // player out.
  trigger->SetIsTrigger(true);
  Kind* mission = go->AddComponent<Kind>();
  mission->index = index;
  mission->missionText = text;
  return mission;
}

// Makes only the body; the caller adds what makes it an enemy or a pedestrian. The collider's
// centre is half its height, so it stands on the spot, reaching from 0 to 1.8 m.
GameObject* Person(const std::string& name, const Vector3& at, const Color& color) {
  GameObject* go = CreateGameObject(name);
  go->transform().SetPosition(at);
  Look(go, PrimitiveType::kCapsule, {0.6f, 1.8f, 0.6f}, color);
  auto* capsule = go->AddComponent<CapsuleCollider>();
  capsule->SetRadius(0.3f);
  capsule->SetHeight(1.8f);
  capsule->SetCenter({0.0f, 0.9f, 0.0f});
  return go;
}

// Corners in walking order, so each leg, including the one back to the start, is a 6 m side and
// never a diagonal. The square grows towards +x and +z: from (12, 0, -12) it runs to (18, 0, -12),
// (18, 0, -6) and (12, 0, -6), all at the spot's height.
std::vector<Vector3> SquareFrom(const Vector3& at) {
  return {at, at + Vector3(6, 0, 0), at + Vector3(6, 0, 6), at + Vector3(0, 0, 6)};
}

}  // namespace

MissionKit BuildMissionKit(const MissionSite& site) {
  // Must be the first local and live to the end. Components get their fields after they are added,
  // so without the scope a gun or mission could start before its references, index or text are
  // set.
  BuildScope scope;
  MissionKit kit;
  GameObject* hud = BuildHud(kit);
  BuildCharacter(site, kit, hud);

  GameObject* car = CreateGameObject("MissionCar");
  // Half the car's height is 0.7, so it starts 5 cm clear of the ground.
  car->transform().SetPosition(site.carSpot + vec3::kUp * 0.75f);
  Look(car, PrimitiveType::kCube, {2.0f, 1.4f, 4.2f}, {0.1f, 0.3f, 0.8f, 1.0f});
  car->AddComponent<BoxCollider>()->SetSize({2.0f, 1.4f, 4.2f});
  kit.car = car->AddComponent<DrivableVehicle>();

  // The four missions take base to base + 3, one done flag each. With 200 entries in the mission
  // file, a base above 196 would push the last ones outside it, where completion marks nothing.
  const int base = site.firstMissionIndex;
  auto* drive = Marker<Mission_DriveToPlace>("Mission_DriveToPlace", site.driveMarker, base,
                                             "Take the car to the green flag", {0.2f, 0.6f, 1, 1});
  // Has no collider, so the car can drive right up to the point.
  GameObject* target = CreateGameObject("DriveTarget");
  target->transform().SetPosition(site.driveTarget);
  Look(target, PrimitiveType::kCylinder, {0.3f, 4.0f, 0.3f}, {0.1f, 0.9f, 0.2f, 1.0f});
  target->AddComponent<MapIndicator>()->textureName = "TargetIcon";
  drive->placeToGo = target;
  kit.drive = drive;

  auto* cash = Marker<Mission_GetCash>("Mission_GetCash", site.cashMarker, base + 1,
                                       "Collect " + std::to_string(site.cashTarget) + "$",
                                       {1, 0.85f, 0.1f, 1});
  // Replaces the class default of 2500. The marker's text is made from the same value, so the goal
  // shown and the goal checked agree.
  cash->cashTarget = site.cashTarget;
  kit.cash = cash;

  auto* kill = Marker<Mission_KillSomeone>("Mission_KillSomeone", site.killMarker, base + 2,
                                           "Kill the gang, spare the people", {0.9f, 0.1f, 0.1f, 1});
  // Each enemy goes into both lists: the kit's for callers, the mission's because only listed
  // enemies count towards finishing it.
  for (size_t i = 0; i < site.enemySpots.size(); ++i) {
    GameObject* go = Person("Enemy_" + std::to_string(i), site.enemySpots[i], {0.6f, 0.1f, 0.1f, 1});
    kit.enemies.emplace_back(go->AddComponent<MissionEnemy>());
    kill->enemyList.push_back(kit.enemies.back());
  }
  for (size_t i = 0; i < site.bystanderSpots.size(); ++i) {
    GameObject* go =
        Person("Bystander_" + std::to_string(i), site.bystanderSpots[i], {0.3f, 0.6f, 0.3f, 1});
    auto* p = go->AddComponent<Pedestrian>();
    p->walkPoints = SquareFrom(site.bystanderSpots[i]);
    kit.bystanders.emplace_back(p);
    // Being on this list is what makes a bystander's death count against the mission. The
    // pedestrians made further down are built the same way but stay off it.
    kill->crowdList.push_back(kit.bystanders.back());
  }
  kit.kill = kill;

  auto* story = Marker<Mission_Story>("Mission_Story", site.storyMarker, base + 3,
                                      "A word with the boss", {0.7f, 0.3f, 0.9f, 1});
  kit.story = story;
  drive->linkedMission = story;  // the car delivered, the boss wants a word

  GameObject* handler = CreateGameObject("MissionHandler");
  kit.missions = handler->AddComponent<MissionHandler>();
  GameObject* catchables = CreateGameObject("CatchableItemsHandler");
  kit.pickups = catchables->AddComponent<CatchableItemsHandler>();

  for (size_t i = 0; i < site.pickupSpots.size(); ++i) {
    // The item is put in place before it is switched on, so it does not become active somewhere
    // else first.
    GameObject* go = MakeMoneyItem("Pickup_" + std::to_string(i), nullptr);
    go->transform().SetPosition(site.pickupSpots[i] + vec3::kUp * 0.25f);
    go->SetActive(true);
    kit.placedPickups.emplace_back(go->GetComponent<CatchableItem>());
  }
  for (size_t i = 0; i < site.pedestrianSpots.size(); ++i) {
    GameObject* go =
        Person("Pedestrian_" + std::to_string(i), site.pedestrianSpots[i], {0.8f, 0.7f, 0.5f, 1});
    auto* p = go->AddComponent<Pedestrian>();
    p->walkPoints = SquareFrom(site.pedestrianSpots[i]);
    kit.pedestrians.emplace_back(p);
  }
  // One debris prefab serves all the crates; each crate gets it by assignment.
  const Prefab debris("CrateDebris", [] {
    GameObject* go = CreateGameObject("CrateDebris");
    Look(go, PrimitiveType::kCube, {1.0f, 0.2f, 1.0f}, {0.4f, 0.25f, 0.1f, 1.0f});
    return go;
  });
  for (size_t i = 0; i < site.crateSpots.size(); ++i) {
    GameObject* go = CreateGameObject("Crate_" + std::to_string(i));
    // A stack of crates as tall as a person, so shots at eye height hit it.
    const Vector3 size{1.2f, 2.0f, 1.2f};
    // Lifting by half the height stands the crate on the ground, its top at 2 m. The player's eye
    // starts at about 1.65 m, so a level shot meets the upper part.
    go->transform().SetPosition(site.crateSpots[i] + vec3::kUp * (size.y / 2.0f));
    Look(go, PrimitiveType::kCube, size, {0.6f, 0.4f, 0.2f, 1.0f});
    go->AddComponent<BoxCollider>()->SetSize(size);
    go->AddComponent<Rigidbody>()->SetMass(10.0f);
    auto* crate = go->AddComponent<weapons::DestructibleObject>();
    crate->destroyedObject = debris;
    kit.crates.emplace_back(crate);
  }
  return kit;
}

}  // namespace sandbox
