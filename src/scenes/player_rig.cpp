// The player's rigs of the level scene: the skydiver in the helicopter with its stick, cameras
// and parachute, and the ground player (switched off until the landing) with its capsule, look
// camera, arms rig, grenade set, final-kill rig, map camera and marker, and the move stick.
#include <cstdio>
#include <memory>
#include <string>

#include "battle/finalbullet.h"
#include "battle/level_data.h"
#include "battle/level_placement.h"
#include "battle/tutorial.h"
#include "battle/uicontrol.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/render_state.h"
#include "platform/ui/ui.h"
#include "player/cameras.h"
#include "player/playercontroller.h"
#include "player/playerflycontroller.h"
#include "player/sensitivity.h"
#include "player/sticks.h"
#include "scenes/ingame1.h"
#include "scenes/ui_kit.h"
#include "weapons/gun_catalogue.h"

namespace scenes {

using namespace platform;

namespace {

// Layers of the level scene used here.
constexpr int kPlayerBodyLayer = 10;
constexpr int kSkydiverLayer = 27;
// An object on this layer does not stop a shot's ray, so the final-kill rig, which sits right in
// front of the camera, uses it.
constexpr int kEffectsLayer = 2;  // passes the hit scanner's rays

// Each call makes a new material, so changing the colour of one model never recolours another,
// even when both were given the same name.
std::shared_ptr<Material> Mat(const std::string& name, Color color) {
  return std::make_shared<Material>(Material{name, color, ""});
}

// Makes a purely visual shape: no collider is added, so a model never blocks movement. The size
// goes to the renderer's shape and not to the transform's scale, so children added later are not
// stretched by it. With a null parent the local position is the world position.
GameObject* Model(Transform* parent, const std::string& name, PrimitiveType shape,
                  const Vector3& size, const Vector3& localPosition, Color color) {
  GameObject* go = CreateGameObject(name, parent);
  go->transform().SetLocalPosition(localPosition);
  auto* renderer = go->AddComponent<MeshRenderer>();
  renderer->SetShape(shape, size);
  renderer->SetSharedMaterial(Mat(name, color));
  return go;
}

// Clip names count from 1, so ("hurt", 3, 0.5f) gives hurt1, hurt2 and hurt3, each half a second
// long. A count of zero gives an empty set.
std::vector<std::shared_ptr<AudioClip>> ClipSet(const std::string& stem, int count, float length) {
  std::vector<std::shared_ptr<AudioClip>> clips;
  for (int i = 0; i < count; ++i) clips.push_back(MakeAudioClip(stem + std::to_string(i + 1), length));
  return clips;
}

// A stick: a background whose pivot is its bottom-right corner (the stick formulas expect it)
// with a knob anchored at its centre. Names carry "Joystick" so the look rules skip its finger.
template <class Stick>
Stick* MakeStick(GameObject* parent, const std::string& name, const std::string& knobName,
                 Vector2 bottomLeft, float side) {
  Image* bg = MakeImage(parent, name, {{0, 0}, bottomLeft, {side, side}}, {1, 1, 1, 0.35f}, true);
  RectTransform* rect = bg->rectTransform();
  // With the pivot on the right edge, the anchored position must move right by the full side to
  // keep the square where the caller asked. A corner at {40, 40} with side 260 is anchored at
  // {300, 40} and still spans 40 to 300 across.
  rect->SetPivot({1, 0});
  rect->SetAnchoredPosition({bottomLeft.x + side, bottomLeft.y});
  Image* knob = MakeImage(bg->gameObject(), knobName, {{0.5f, 0.5f}, {0, 0}, {side * 0.4f, side * 0.4f}},
                          {1, 1, 1, 0.8f}, false);
  auto* stick = bg->gameObject()->template AddComponent<Stick>();
  stick->Bgimage = bg;
  stick->Joystickimage = knob;
  return stick;
}

// The camera sits at its parent's origin and keeps the default clip planes, depth and full-screen
// view; callers set those that must differ.
Camera* MakeCamera(Transform* parent, const std::string& name, float fov) {
  GameObject* go = CreateGameObject(name, parent);
  auto* camera = go->AddComponent<Camera>();
  camera->SetFieldOfView(fov);
  return camera;
}

// The ground player: created active so its controller publishes itself, then switched off by
// the controller until the skydive hands over.
player::playercontroller* BuildGroundPlayer(Ingame1Refs& refs, const Vector3& start,
                                            battle::Tutorial* tutorial) {
  battle::UIcontrol* ui = refs.uicontrol;
  GameObject* body = CreateGameObject("Player");
  body->SetTag("Player");
  body->SetLayer(kPlayerBodyLayer);
  body->transform().SetPosition(start);
  auto* capsule = body->AddComponent<CharacterController>();
  // Height and radius match the skydiver's capsule, so the player keeps the same bulk after the
  // handover. The step offset lets him walk up ledges of up to 0.4 without a jump.
  capsule->SetHeight(1.8f);
  capsule->SetRadius(0.4f);
  capsule->SetStepOffset(0.4f);
  auto* ground = body->AddComponent<player::playercontroller>();
  refs.groundplayer = body;
  refs.ground = ground;
  // Three separate sources let movement, hurt and grenade sounds overlap without one replacing
  // another's clip.
  ground->myAudioSource = body->AddComponent<AudioSource>();
  ground->Hurtsoundsource = body->AddComponent<AudioSource>();
  ground->Grenadesource = body->AddComponent<AudioSource>();
  ground->Normalfootsounds = ClipSet("footstep_ground", 4, 0.25f);
  ground->Waterfootsounds = ClipSet("footstep_water", 3, 0.3f);
  // The active set starts as the ordinary one, so there are clips to play before anything selects
  // the water set.
  ground->footSounds = ground->Normalfootsounds;
  ground->Jumpsounds = {MakeAudioClip("land", 0.3f)};
  ground->Hurtsounds = ClipSet("hurt", 3, 0.5f);
  ground->Grenadeclips = {MakeAudioClip("grenade_pin", 0.4f), MakeAudioClip("grenade_throw", 0.4f)};

  // Stance (crouch) animator, then the camera bob, then the look camera.
  GameObject* stance = CreateGameObject("Camerarig", &body->transform());
  stance->transform().SetLocalPosition({0, 0.7f, 0});
  ground->Playercamanim = stance->AddComponent<Animator>();
  // The bob has its own object between stance and camera, so the crouch offset, the bob and the
  // look rotation add up through the hierarchy. On a single transform they would overwrite one
  // another.
  GameObject* bob = CreateGameObject("Camerabob", &stance->transform());
  ground->Cameranim = bob->AddComponent<Animator>();
  GameObject* look = CreateGameObject("Maincamera", &bob->transform());
  // The skydive camera carries this tag too, so what a search by tag finds depends on which of the
  // two rigs is active.
  look->SetTag("MainCamera");
  auto* main = look->AddComponent<Camera>();
  main->SetFieldOfView(60.0f);
  main->SetFarClipPlane(250.0f);
  ground->mycamera = look;
  refs.lookcamera = look;
  auto* aim = look->AddComponent<player::CameraControllesAssaults>();
  aim->_targetCamera = main;
  aim->Thiscam = main;
  aim->_minYAngle = -50.0f;
  aim->_maxYAngle = 50.0f;
  // Equal to the field of view set on the main camera above, so the view starts at its zoom target
  // and does not drift on the first frames. Change the two together.
  aim->_targetZoomVal = 60;
  aim->_Tutorialref = tutorial;
  // The distant scenery is drawn by a second camera that keeps the main view's field of view.
  Camera* far = MakeCamera(&look->transform(), "Farcamera", 60.0f);
  // The near plane at 200 lies inside the main camera's far plane at 250. The 50 units of overlap
  // hide the seam; with a gap, anything between the two ranges would vanish.
  far->SetNearClipPlane(200.0f);
  far->SetFarClipPlane(2000.0f);
  // Lower depth draws first: the scenery at -1, then the main view over it, the weapon at 1 and
  // the map at 2. Being a child of the look object, this camera turns with the aim without extra
  // code.
  far->SetDepth(-1.0f);
  aim->_Camera = far;
  Camera* gunView = MakeCamera(&look->transform(), "Weaponcamera", 32.0f);
  gunView->SetDepth(1.0f);
  refs.weaponcamera = gunView->gameObject();

  GameObject* arms = CreateGameObject("Weaponroot", &look->transform());
  arms->transform().SetLocalPosition({0.0f, -0.25f, 0.3f});
  // This animator is fetched again below for the final-kill rig's list, so it must be added before
  // that rig is wired.
  arms->AddComponent<Animator>();
  arms->AddComponent<player::WeaponSway>();
  ground->weaponRoot = arms;
  refs.weaponroot = arms;

  GameObject* grenadeArms = Model(&look->transform(), "Grenadeset", PrimitiveType::kSphere,
                                  {0.09f, 0.09f, 0.09f}, {0.25f, -0.25f, 0.5f}, {0.2f, 0.3f, 0.15f, 1});
  grenadeArms->SetActive(false);
  ground->Grenadeset = grenadeArms;

  // The final-kill rig flies along the frozen aim.
  GameObject* finalset = CreateGameObject("Finalset", &look->transform());
  finalset->SetLayer(kEffectsLayer);
  finalset->transform().SetLocalPosition({0, 0, 0.6f});
  auto* bullet = finalset->AddComponent<Rigidbody>();
  // Kinematic and free of gravity, the body stays on its place 0.6 in front of the camera;
  // otherwise physics would pull it off its parent.
  bullet->SetIsKinematic(true);
  bullet->SetUseGravity(false);
  bullet->SetCollisionDetectionMode(CollisionDetectionMode::kContinuous);
  auto* trigger = finalset->AddComponent<SphereCollider>();
  trigger->SetRadius(0.1f);
  trigger->SetIsTrigger(true);
  auto* rig = finalset->AddComponent<battle::Finalbullet>();
  rig->Bulletobj = bullet;
  // The bullet model and the follow camera are both children of the moving rig, so they travel
  // with it. The camera keeps its place one unit behind and slightly up and to the right, and its
  // narrow 15 degree view magnifies the small bullet.
  rig->Bullettransform = Model(&finalset->transform(), "Finalbulletmodel", PrimitiveType::kCapsule,
                               {0.03f, 0.03f, 0.1f}, {0, 0, 0}, {0.8f, 0.65f, 0.2f, 1});
  rig->Maincamera = main;
  rig->Weaponcamera = gunView;
  rig->Followcamera = MakeCamera(&finalset->transform(), "Followcamera", 15.0f);
  rig->Followcamera->transform()->SetLocalPosition({0.3f, 0.2f, -1.0f});
  rig->Allanimators = {Ref<Animator>(arms->GetComponent<Animator>())};
  rig->Player = &body->transform();
  rig->Source = finalset->AddComponent<AudioSource>();
  rig->Clips = {MakeAudioClip("final_shot", 1.0f), MakeAudioClip("final_impact", 0.8f)};
  // Switched off last, once its parts are attached and wired, so whoever activates it finds it
  // complete.
  finalset->SetActive(false);
  ground->Finalset = finalset;
  refs.finalset = finalset;

  // Map camera and marker (detached when the player first stands on the ground).
  Camera* map = MakeCamera(&body->transform(), "MapCamera", 60.0f);
  map->SetOrthographic(true);
  map->SetOrthographicSize(60.0f);
  // The rectangle is in fractions of the screen: 0.78 + 0.2 and 0.68 + 0.3 both end at 0.98, which
  // leaves a 2% margin in the top right corner. The orthographic size is half the height, so the
  // map covers 120 units from top to bottom.
  map->SetRect({0.78f, 0.68f, 0.2f, 0.3f});
  map->SetDepth(2.0f);
  ground->MapCamera = map->gameObject();
  ground->Mapset = Model(&body->transform(), "Mapset", PrimitiveType::kCylinder, {3, 0.1f, 3},
                         {0, 0, 0}, {0.1f, 0.6f, 1.0f, 1});

  // The move stick, bottom left of the shooting controls.
  if (refs.shootingcontrolset) {
    auto* stick = MakeStick<player::Virtualjoystick>(refs.shootingcontrolset, "Joystick",
                                                     "Joystickknob", {40, 40}, 260);
    stick->_Tutorialref = tutorial;
    ground->_Joystickinput = stick;
    refs.movestick = stick->gameObject();
  }
  (void)ui;
  return ground;
}

// The skydiver waits at the helicopter's door: clear of its hull and of the bots' drop points.
player::Playerflycontroller* BuildSkydiver(Ingame1Refs& refs, const Vector3& landing,
                                           battle::Tutorial* tutorial, int gunCount) {
  // With no helicopter the diver, his camera and the map camera become root objects, and the local
  // offsets below count from the world's origin.
  Transform* chopper = refs.chopper ? &refs.chopper->transform() : nullptr;
  GameObject* diver = CreateGameObject("Skydiver", chopper);
  diver->SetLayer(kSkydiverLayer);
  diver->transform().SetLocalPosition({0.0f, -2.6f, 4.5f});
  auto* body = diver->AddComponent<Rigidbody>();
  // With gravity on, the diver would start to drop from the door as soon as physics ran. Freezing
  // rotation keeps contacts from tipping the capsule over.
  body->SetUseGravity(false);
  body->SetCollisionDetectionMode(CollisionDetectionMode::kContinuous);
  body->SetFreezeRotation(true);
  auto* shape = diver->AddComponent<CapsuleCollider>();
  shape->SetRadius(0.4f);
  shape->SetHeight(1.8f);
  auto* sky = diver->AddComponent<player::Playerflycontroller>();
  refs.skydiver = diver;
  refs.skydive = sky;
  sky->Playerrigidbody = body;
  sky->Playeranim = diver->AddComponent<Animator>();
  sky->Chopper = refs.chopper;
  sky->Chopperspeedafterjump = 0.5f;  // the drop zone is sized for a 25 m/s flight
  Model(&diver->transform(), "Skydivermodel", PrimitiveType::kCapsule, {0.8f, 1.8f, 0.8f}, {0, 0, 0},
        {0.25f, 0.3f, 0.2f, 1});
  sky->_Thissource = diver->AddComponent<AudioSource>();
  sky->_Jumpsoundsource = diver->AddComponent<AudioSource>();
  sky->Clips = {MakeAudioClip("wind_fall", 6.0f), MakeAudioClip("wind_dive", 6.0f)};
  sky->Jumpsounds = ClipSet("jump", 3, 0.8f);
  sky->Parachuteopendclip = MakeAudioClip("parachute_open", 1.2f);

  GameObject* chute = Model(&diver->transform(), "Parachute", PrimitiveType::kSphere, {6, 1.2f, 5},
                            {0, 4.0f, 0}, {0.9f, 0.4f, 0.1f, 1});
  // Scaled to nothing but left active: the canopy cannot be seen until something gives it a scale,
  // so opening it is a matter of growing it.
  chute->transform().SetLocalScale(Vector3(0.0f));
  sky->prachuteobj = chute;
  sky->Parachuterenderobj = chute->GetComponent<MeshRenderer>();
  sky->Allparachutemats = {Mat("parachute_orange", {0.9f, 0.4f, 0.1f, 1}),
                           Mat("parachute_green", {0.3f, 0.5f, 0.2f, 1}),
                           Mat("parachute_blue", {0.2f, 0.35f, 0.8f, 1})};
  GameObject* follow = CreateGameObject("Camfollowobj", &diver->transform());
  follow->transform().SetLocalPosition({0, 1.0f, 0});
  sky->Camfollowobj = follow;
  GameObject* wind = CreateGameObject("Wind", &diver->transform());
  sky->Windobj = wind;
  GameObject* guns = CreateGameObject("Skydiverguns", &diver->transform());
  // One model per catalogue gun, added in index order, so an index into Allguns matches the
  // catalogue's. They share the same place and shape and all start hidden; showing more than one
  // at a time would make them overlap.
  for (int i = 0; i < gunCount; ++i) {
    GameObject* gun = Model(&guns->transform(), "Skydivergun" + std::to_string(i), PrimitiveType::kCube,
                            {0.08f, 0.15f, 0.7f}, {0.25f, 0.1f, 0.2f}, {0.1f, 0.1f, 0.1f, 1});
    gun->SetActive(false);
    sky->Allguns.emplace_back(gun);
  }

  // The skydive camera rig orbits the diver; it starts behind him at the helicopter.
  GameObject* camRig = CreateGameObject("Skydivecamera", chopper);
  camRig->SetTag("MainCamera");
  // The rig hangs from the helicopter and not from the diver, so it does not inherit his turns.
  // With the diver at {0, -2.6, 4.5}, it begins 10.5 units behind him and 3.1 above.
  camRig->transform().SetLocalPosition({0.0f, 0.5f, -6.0f});
  camRig->AddComponent<Camera>()->SetFieldOfView(60.0f);
  sky->Cameraanimator = camRig->AddComponent<Animator>();
  auto* orbit = camRig->AddComponent<player::MouseOrbitImproved>();
  // The orbit centres on the follow object one unit above the diver's origin, so he sits a little
  // below the middle of the view.
  orbit->target = &follow->transform();
  orbit->_Playerrigidbody = body;
  orbit->_Playerflycontroller = sky;
  sky->Camerobj = camRig;

  Camera* map = MakeCamera(chopper, "Skymapcamera", 60.0f);
  map->SetOrthographic(true);
  map->SetOrthographicSize(120.0f);
  // The same corner as the ground map, so the map does not jump at the handover; its size of 120
  // shows twice the span of the ground map's 60.
  map->SetRect({0.78f, 0.68f, 0.2f, 0.3f});
  map->SetDepth(2.0f);
  // A pitch of 90 degrees points the camera straight down. As a child of the helicopter it stays
  // centred on the flight.
  map->transform()->SetLocalEulerAngles({90, 0, 0});
  sky->Mapcamera = map->gameObject();

  // It has no parent, so the marker stays on the landing spot while the helicopter flies on.
  GameObject* target = Model(nullptr, "Targetobj", PrimitiveType::kCylinder, {8, 0.1f, 8},
                             {0, 0, 0}, {1.0f, 0.8f, 0.1f, 0.6f});
  target->transform().SetPosition(landing);
  sky->Targetobj = target;

  // The graphics switch is looked up on the terrain's parent. If there is no terrain, parent or
  // such component, the field ends up null.
  if (refs.terrain) {
    if (Transform* world = refs.terrain->transform().parent()) {
      sky->_Enableallgraphicsref = world->gameObject()->GetComponent<battle::Enableallgraphics>();
    }
  }

  // The skydive stick and the countdown.
  if (refs.flycontrolset) {
    auto* stick = MakeStick<player::Flycontroljoystick>(refs.flycontrolset, "Flyjoystick",
                                                        "Joystickcircle", {40, 40}, 260);
    stick->_Tutorialref = tutorial;
    sky->_Joystick = stick;
    refs.flystick = stick->gameObject();
  }
  // The texts go beside the fly controls and not inside them, so hiding the controls does not hide
  // the count. If the controls are missing or have no parent, the HUD takes the texts; without a
  // HUD either, none are made.
  GameObject* all = refs.flycontrolset && refs.flycontrolset->transform().parent()
                        ? refs.flycontrolset->transform().parent()->gameObject()
                        : refs.hud;
  if (all) {
    // Clear of the flight hint below it; the label goes and comes with the count.
    sky->_Autodivetext = MakeText(all, "Autodivetext", {{0.5f, 1}, {0, -40}, {400, 60}}, "15");
    sky->_Autodivetext->SetFontSize(40);
    MakeLabel(sky->_Autodivetext->gameObject(), "Autodivelabel", {{0.5f, 0.5f}, {-110, 0}, {160, 40}},
              "JUMP IN", 22, {1, 0.85f, 0.3f, 1});
    sky->_Divereadout = MakeLabel(all, "Divereadout", {{0.5f, 1}, {0, -60}, {600, 40}}, "", 24);
    sky->_Divereadout->gameObject()->SetActive(false);
  }
  return sky;
}

// The blood overlay flashes: shown by a hit, switched off again shortly after.
void PrepareHitEffect(battle::UIcontrol* ui) {
  if (!ui || !ui->Hiteffect) return;
  // The graphic itself stays enabled and only its object is switched off, so a hit has to do no
  // more than activate the object.
  ui->Hiteffect->SetEnabled(true);
  GameObject* overlay = ui->Hiteffect->gameObject();
  overlay->AddComponent<battle::Disableit>()->Timedelay = 0.5f;
  overlay->SetActive(false);
}

// The look-sensitivity slider on the pause page.
void BuildSensitivitySlider(Ingame1Refs& refs) {
  // The slider is optional: without a HUD, or a pause page under it, nothing is built and
  // UIcontrol's slider field is not touched.
  if (!refs.hud) return;
  Transform* pause = refs.hud->transform().Find("Pauseset");
  if (!pause) return;
  Image* track = MakeImage(pause->gameObject(), "Sensitivityslider", {{0.5f, 0.5f}, {0, 130}, {500, 40}},
                           {1, 1, 1, 0.5f}, true);
  auto* slider = track->gameObject()->AddComponent<Slider>();
  slider->SetMinValue(0.0f);
  slider->SetMaxValue(10.0f);
  MakeLabel(pause->gameObject(), "Sensitivitylabel", {{0.5f, 0.5f}, {0, 172}, {500, 30}},
            "LOOK SENSITIVITY", 20);
  Text* shown = MakeLabel(pause->gameObject(), "Sensitivityvalue", {{0.5f, 0.5f}, {300, 130}, {80, 40}},
                          "", 22, {1, 0.85f, 0.3f, 1});
  Ref<Text> shownRef(shown);
  auto show = [shownRef](float value) {
    // Values run from 0 to 10, so the longest text is "10.0", well within the buffer.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%.1f", value);
    if (shownRef) shownRef->SetText(digits);
  };
  // The label was created empty and the listener runs only on a change, so the starting value has
  // to be written once by hand.
  show(slider->value());
  slider->onValueChanged.Add(show, shown);
  auto* setting = track->gameObject()->AddComponent<player::Checkslidervalue>();
  setting->_Slidervalue = slider;
  setting->Valuetext = shown;
  // The callbacks hold a Ref and test it before use, where a raw pointer could not tell that its
  // object is gone. The value passed in is ignored, since the component reads the slider through
  // its own field.
  Ref<player::Checkslidervalue> settingRef(setting);
  slider->onValueChanged.Add(
      [settingRef](float) {
        if (settingRef) settingRef->CheckSlidervaluefunc();
      },
      setting);
  if (battle::UIcontrol* ui = refs.uicontrol) {
    // Set before the listener is added, so CheckSlidervalue has its slider by the first change.
    // Without a UIcontrol the slider still drives its label and the setting component.
    ui->Sensitivityslider = slider;
    Ref<battle::UIcontrol> uiRef(ui);
    slider->onValueChanged.Add(
        [uiRef](float) {
          if (uiRef) uiRef->CheckSlidervalue();
        },
        ui);
  }
}

}  // namespace

// Reads the helicopter, terrain, HUD, control sets and UIcontrol from refs, so these must be
// placed before the call; most of them may be null, and the parts that depend on them are then
// skipped. The new objects are handed back through the same refs.
void BuildPlayerRig(Ingame1Refs& refs) {
  battle::UIcontrol* ui = refs.uicontrol;
  battle::Tutorial* tutorial = ui ? ui->_Tutorialref.get() : nullptr;
  const battle::LevelTables& levels = battle::ShippedLevelTables();
  const int level = battle::UIcontrol::Levelselected;
  Vector3 landing = refs.chopper ? refs.chopper->transform().position() : Vector3(0.0f);
  // Levels count from 1 and the table from 0, so level 3 takes Markers[2]. A number outside 1 to
  // LevelCount keeps the fallback: the spot under the helicopter, or the origin without one.
  if (level >= 1 && level <= levels.LevelCount()) landing = levels.Markers[static_cast<size_t>(level - 1)];
  // Only x and z of the chosen point survive; the height comes from the terrain. The 0.05 is half
  // the target disc's thickness, so the disc rests on the surface: ground at 12 puts its centre at
  // 12.05.
  landing.y = TerrainHeight(landing.x, landing.z) + 0.05f;

  // Two units above the landing point, so the 1.8 tall capsule starts clear of the ground.
  BuildGroundPlayer(refs, landing + Vector3(0, 2, 0), tutorial);
  const int gunCount = static_cast<int>(weapons::ShippedGunCatalogue().size());
  BuildSkydiver(refs, landing, tutorial, gunCount);
  PrepareHitEffect(ui);
  BuildSensitivitySlider(refs);
}

}  // namespace scenes
