// A skydiving bot: a physics body that alternates between a flat and a head-down pose, opens
// its parachute near the ground, steers away from roofs (layer 31), and at touchdown is
// replaced by a ground bot. Shot down, it becomes a ragdoll and counts as a kill.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/core.h"
#include "platform/physics/physics_types.h"
#include "weapons/targets.h"

namespace platform {
class Animator;
class Rigidbody;
class MeshRenderer;
struct Material;
}  // namespace platform

namespace bots {

class AIplayerflycontroller : public platform::Component, public weapons::SkydiveTarget {
 public:
  enum class AIanimstate { Fly = 0, Downlean = 1, Parachute = 2, None = 3, Createplayer = 4 };
  // Position limits of a falling bot, scene units.
  static constexpr float kMinX = -1100.0f, kMaxX = 2000.0f, kMinZ = -940.0f, kMaxZ = 650.0f;
  // A bot whose speed stays under kRestSpeed (m/s) for kRestTime seconds has come to rest on
  // something that is not the ground: on a roof (layer 31) it is pushed off the nearest edge
  // at kSlideSpeed m/s; on anything else, or when still stuck kSlideTime seconds later, it
  // lands where it is.
  static constexpr float kRestSpeed = 0.5f;
  static constexpr float kRestTime = 2.0f;
  static constexpr float kSlideSpeed = 3.0f;
  static constexpr float kSlideTime = 8.0f;

  platform::Ref<platform::Animator> _AIplayeranim;
  platform::Ref<platform::Rigidbody> _Playerrigidbody;
  platform::Ref<platform::GameObject> Parachuteobj;
  platform::Ref<platform::GameObject> Leftpoint, Rightpoint;
  platform::LayerMask _Layermaskval = platform::LayerMask::All().Without(27);
  AIanimstate _Playeranimatestate = AIanimstate::Fly;
  AIanimstate _Prevstate = AIanimstate::None;
  std::vector<platform::Ref<platform::Rigidbody>> _Allbodyparts;
  bool Assignvaluesnow = false;
  std::vector<std::shared_ptr<platform::Material>> Allparachutemats;
  platform::Ref<platform::MeshRenderer> Parchutematobj;
  platform::Vector3 pos{0.0f}, currentpos{0.0f};
  platform::RaycastHit hit;
  int Created = 0;
  int Health = 100;
  bool IsDead = false;

  void CheckHealth(int Damagevalue) override;
  void MakeDownlean();
  void MakeFly();
  // true: every part kinematic with its collider off; false: a free ragdoll. Both tag every
  // part "AIhitbox".
  void Ragdollstatus(bool status);
  void Resetcharacter();
  void UpdateMe();
  void AssignAllComponents();

  void OnCollisionEnter(const platform::Collision& collision) override;

 protected:
  void Start() override;
  void FixedUpdate() override;

 private:
  void EnterState();
  // The touchdown: the ground bot is made here (once) and every bot heads for the player.
  void Touchdown();
  // Watches for a bot at rest off the ground and lands it or pushes it off its perch.
  void CheckResting(platform::Rigidbody& body);
  bool Probe(const platform::Vector3& origin, const platform::Vector3& direction, float distance);
  void SetParachuteShown(bool shown);
  float restTime_ = 0.0f;   // seconds at rest off the ground
  float slideTime_ = 0.0f;  // seconds spent being pushed off a roof
  platform::Vector3 slideDirection_{0.0f};
};

}  // namespace bots
