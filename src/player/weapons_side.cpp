/*
 * Carries the weapons' calls over to the ground controller and the look camera. It holds no state
 * of its own: each call writes to their fields or reads the current playercontroller::Obj, and
 * copes with there being none.
 */
#include "player/weapons_side.h"

#include "platform/anim/animator.h"
#include "player/cameras.h"
#include "player/playercontroller.h"

namespace player {

using namespace platform;

namespace {

class GroundAndLook final : public weapons::PlayerSide {
 public:
  Component* FindGroundController(Transform* playerTransform) override {
    return playerTransform ? playerTransform->gameObject()->GetComponent<playercontroller>() : nullptr;
  }

  void SetCanrun(Component* controller, bool canrun) override {
    // A null controller or one of another type fails the cast and is ignored.
    if (auto* ground = dynamic_cast<playercontroller*>(controller)) ground->canrun = canrun;
  }

  void SetReloading(bool reloading) override { playercontroller::IsReloading = reloading; }

  void ClearShootingStopped() override { playercontroller::Isshootingstopped = false; }

  std::optional<int> WeaponDamage() override {
    if (!playercontroller::Obj) return std::nullopt;
    return playercontroller::Obj->Assignweapondamagevalue;
  }

  void SetKickback(bool on) override {
    if (playercontroller::Obj && playercontroller::Obj->Cameranim) {
      playercontroller::Obj->Cameranim->SetBool("Kickback", on);
    }
  }

  void SetTargetFieldOfView(float degrees) override { CameraControllesAssaults::_targetFieldOfView = degrees; }

  // Damage has no falloff: with radius 5, a blast at 4.9 does the full amount and one at exactly 5
  // does none. The distance is returned either way, even when Finalbulletnow blocks the damage.
  float BlastPlayer(const Vector3& where, float radius, float damage) override {
    if (!playercontroller::Obj) return weapons::PlayerSide::kNoPlayerDistance;
    playercontroller& ground = *playercontroller::Obj;
    const float dist = Distance(where, ground.transform()->position());
    if (dist < radius && !ground.Finalbulletnow) {
      ground.DamagePlayer(damage, where);
      if (ground.Playercamanim) ground.Playercamanim->SetTrigger("Shake");
    }
    return dist;
  }
};

}  // namespace

weapons::PlayerSide& WeaponsSide() {
  // Built on the first call; later calls return the same object.
  static GroundAndLook side;
  return side;
}

}  // namespace player
