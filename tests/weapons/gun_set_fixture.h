// The smallest first-person gun set: a camera with the mouse look at the origin looking along
// +z, one gun with its animator and clip player, a crosshair and a grenade counter.
#pragma once

#include "battle/uicontrol.h"
#include "platform/anim/animator.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/render_state.h"
#include "player/cameras.h"
#include "support/test_world.h"
#include "weapons/crosshair.h"
#include "weapons/grenade_slot.h"
#include "weapons/gun_clips.h"
#include "weapons/gun_controller.h"
#include "weapons/gun_effects.h"
#include "weapons/weapon_selection.h"

namespace weapons_test {

using namespace platform;

// Stands in for the player's movement: tests set its crouching and jumping flags directly, and
// footsteps are only counted.
class FakeMovement : public weapons::FirstPersonMovement {
 public:
  int steps = 0;
  void PlayFootsteps() override { ++steps; }
};

// The plain pointers refer to objects held by the engine, and `input` refers to what inputOwner
// holds. None of them may be deleted by a test or used after it.
class GunSetWorld : public testing_support::TestWorld {
 protected:
  ScriptedInput* input = nullptr;
  std::unique_ptr<ScriptedInput> inputOwner;
  GameObject* eye = nullptr;
  player::CameraController* look = nullptr;
  Camera* gunCamera = nullptr;
  FakeMovement* movement = nullptr;
  weapons::Crosshair* crosshair = nullptr;
  weapons::GrenadeSlot* grenades = nullptr;

  void SetUp() override {
    engine.AddSystem<PhysicsWorld>();
    engine.AddSystem<InputSystem>();
    // Static, so it outlives the engine of a single test; a value left on would make later guns
    // fire without input.
    battle::UIcontrol::Enableshoot = false;
    // Made after the input system is added, because the script works through that system.
    inputOwner = std::make_unique<ScriptedInput>();
    input = inputOwner.get();
    BuildScope scope;
    GameObject* body = Make("Body");
    movement = body->AddComponent<FakeMovement>();
    // The chain is Body, Eye, GunCamera, then the gun, so a gun follows both the look and the
    // movement.
    eye = Make("Eye", &body->transform());
    eye->SetTag("MainCamera");
    eye->AddComponent<Camera>();
    look = eye->AddComponent<player::CameraController>();
    gunCamera = Make("GunCamera", &eye->transform())->AddComponent<Camera>();
    crosshair = Make("Crosshair")->AddComponent<weapons::Crosshair>();
    grenades = Make("GrenadeSlot")->AddComponent<weapons::GrenadeSlot>();
    grenades->grenadeQuantity = 2;
  }
  void TearDown() override { battle::UIcontrol::Enableshoot = false; }

  // A gun under `parent` (or the gun camera) playing `clipSet`, wired to the fixture's pieces.
  weapons::Gun_Controller* MakeGun(const std::string& name, const std::string& clipSet = "rifle",
                                   Transform* parent = nullptr) {
    BuildScope scope;
    // A component's transform() gives a pointer, while a GameObject's gives a reference, hence the
    // & in the other calls. Leaving `parent` out hangs the gun directly on the gun camera.
    GameObject* go = Make(name, parent ? parent : gunCamera->transform());
    auto* gun = go->AddComponent<weapons::Gun_Controller>();
    gun->animator = go->AddComponent<Animator>();
    gun->mainCamera = look;
    gun->weaponCamera = gunCamera;
    gun->Player = movement;
    // Guns made in one test share this crosshair and the grenade counter, so switching one gun off
    // affects what the others show.
    gun->Crosshair_ = crosshair->gameObject();
    gun->GrenadeSlot_ = grenades->gameObject();
    GameObject* hand = Make("HandGrenade", &go->transform());
    hand->SetActive(false);
    gun->Grenade_ = hand;
    auto* clips = go->AddComponent<weapons::GunClipPlayer>();
    // Must name a set in the shipped clips, such as "rifle", "shotgun" or "unarmed".
    clips->clipSet = clipSet;
    // Clip player and gun must use the same animator, as timed clip events act on the gun.
    clips->gun = gun;
    clips->animator = gun->animator;
    return gun;
  }

  // The button stays down over later frames until Release. Button 0 fires and button 1 aims.
  void Press(int button) { input->system().MouseButtonDown(button); }
  void Release(int button) { input->system().MouseButtonUp(button); }
};

}  // namespace weapons_test
