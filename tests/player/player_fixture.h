// Small worlds for the player's tests: an engine with input and physics, an in-memory store,
// the player's statics back at their process-start values, and builders for a skydiver, a
// ground player and a patch of ground.
#pragma once

#include <memory>
#include <string>

#include "battle/uicontrol.h"
#include "battle/saved_progress.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/services/kv_store.h"
#include "platform/services/screen.h"
#include "platform/ui/ui.h"
#include "player/cameras.h"
#include "player/playercontroller.h"
#include "player/playerflycontroller.h"
#include "player/sensitivity.h"
#include "player/sticks.h"
#include "support/stored_world.h"

namespace player_test {

using namespace platform;
using battle::UIcontrol;
using player::playercontroller;
using player::Playerflycontroller;

class PlayerWorld : public testing_support::StoredWorld {
 protected:
  InputSystem& input = engine.AddSystem<InputSystem>();
  PhysicsWorld& physics = engine.AddSystem<PhysicsWorld>();

  void SetUp() override {
    StoredWorld::SetUp();
    battle::Upgradepage::Gunindexvalue = 0;
    UIcontrol::Enablezoom = UIcontrol::CheckCrouch = UIcontrol::CheckJump = false;
    playercontroller::IsReloading = playercontroller::Isshootingstopped = false;
    player::CameraControllesAssaults::_targetFieldOfView = 60.0f;
    player::CameraControllesAssaults::speed = 20.0f;
    player::CameraControllesAssaults::IsThrowinggrenade = false;
    player::Checkslidervalue::Sensitivityvalue = 5;
    Screen::Reset();
  }

  // A static box; its top face lies at `top`.
  GameObject* Slab(const std::string& tag, Vector3 centre, Vector3 size, int layer = 0) {
    GameObject* go = Make("Slab_" + tag);
    go->SetTag(tag);
    go->SetLayer(layer);
    go->transform().SetPosition(centre);
    go->AddComponent<BoxCollider>()->SetSize(size);
    return go;
  }

  // A skydiver at `position`, still in the helicopter (no parent), with its poses animator.
  Playerflycontroller* Skydiver(Vector3 position) {
    GameObject* diver = Make("Skydiver");
    diver->SetLayer(Playerflycontroller::kOwnLayer);
    diver->transform().SetPosition(position);
    auto* body = diver->AddComponent<Rigidbody>();
    body->SetFreezeRotation(true);
    body->SetCollisionDetectionMode(CollisionDetectionMode::kContinuous);
    auto* capsule = diver->AddComponent<CapsuleCollider>();
    capsule->SetRadius(0.4f);
    capsule->SetHeight(1.8f);
    auto* sky = diver->AddComponent<Playerflycontroller>();
    sky->Playerrigidbody = body;
    sky->Playeranim = diver->AddComponent<Animator>();
    sky->_Thissource = diver->AddComponent<AudioSource>();
    sky->_Jumpsoundsource = diver->AddComponent<AudioSource>();
    sky->Clips = {MakeAudioClip("wind_fall", 5.0f), MakeAudioClip("wind_dive", 5.0f)};
    sky->Parachuteopendclip = MakeAudioClip("parachute_open", 1.0f);
    GameObject* chute = Make("Parachute", &diver->transform());
    chute->transform().SetLocalScale(Vector3(0.0f));
    sky->prachuteobj = chute;
    return sky;
  }

  // Jumps at once and runs the 1.5 s jump so the fall has begun.
  void StartFall(Playerflycontroller* sky) {
    Step();
    sky->Jumpnow();
    RunFor(1.52f);
    ASSERT_TRUE(sky->IsJumped);
  }

  // A ground player standing at `feet` with its look camera; switched on after its creation.
  playercontroller* GroundPlayer(Vector3 feet) {
    GameObject* body = Make("Player");
    body->SetActive(false);  // wired first, created (Awake) after
    body->SetTag("Player");
    body->SetLayer(10);
    body->transform().SetPosition(feet + Vector3(0, 0.95f, 0));
    auto* capsule = body->AddComponent<CharacterController>();
    capsule->SetHeight(1.8f);
    capsule->SetRadius(0.4f);
    auto* ground = body->AddComponent<playercontroller>();
    ground->WeaponDamagevalues = {10};
    ground->Allguns = {Ref<GameObject>(Make("Gun0", &body->transform()))};
    ground->myAudioSource = body->AddComponent<AudioSource>();
    ground->Hurtsoundsource = body->AddComponent<AudioSource>();
    ground->Grenadesource = body->AddComponent<AudioSource>();
    GameObject* look = Make("Maincamera", &body->transform());
    look->transform().SetLocalPosition({0, 0.7f, 0});
    ground->mycamera = look;
    ground->weaponRoot = Make("Weaponroot", &look->transform());
    ground->weaponRoot->AddComponent<Animator>();
    ground->Cameranim = look->AddComponent<Animator>();
    body->SetActive(true);  // created: it publishes itself and switches its object off
    EXPECT_FALSE(body->activeSelf());
    Step();
    body->SetActive(true);
    return ground;
  }
};

}  // namespace player_test
