#include "weapons/player_bridge.h"

#include "platform/anim/animator.h"
#include "player/cameras.h"
#include "player/playercontroller.h"

namespace weapons::playerside {

using namespace platform;
using player::playercontroller;

Component* FindGroundController(Transform* playerTransform) {
  return playerTransform ? playerTransform->gameObject()->GetComponent<playercontroller>() : nullptr;
}

void SetCanrun(Component* controller, bool canrun) {
  if (auto* ground = dynamic_cast<playercontroller*>(controller)) ground->canrun = canrun;
}

void SetReloading(bool reloading) { playercontroller::IsReloading = reloading; }

void ClearShootingStopped() { playercontroller::Isshootingstopped = false; }

std::optional<int> WeaponDamage() {
  if (!playercontroller::Obj) return std::nullopt;
  return playercontroller::Obj->Assignweapondamagevalue;
}

void SetKickback(bool on) {
  if (playercontroller::Obj && playercontroller::Obj->Cameranim) {
    playercontroller::Obj->Cameranim->SetBool("Kickback", on);
  }
}

void SetTargetFieldOfView(float degrees) {
  player::CameraControllesAssaults::_targetFieldOfView = degrees;
}

float BlastPlayer(const Vector3& where, float radius, float damage) {
  if (!playercontroller::Obj) return 1e9f;
  playercontroller& ground = *playercontroller::Obj;
  const float dist = Distance(where, ground.transform()->position());
  if (dist < radius && !ground.Finalbulletnow) {
    ground.DamagePlayer(damage, where);
    if (ground.Playercamanim) ground.Playercamanim->SetTrigger("Shake");
  }
  return dist;
}

}  // namespace weapons::playerside
