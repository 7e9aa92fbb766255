// The few things the weapons read from or write to the player's ground controller and look
// camera, kept in one place. The player sits above the weapons, so his side implements
// PlayerSide and installs it here (player/weapons_side.h); every call does nothing (or gives
// the fallback) while none is installed or the controller does not exist.
#pragma once

#include <optional>

#include "platform/core/core.h"

namespace weapons {

class PlayerSide {
 public:
  // BlastPlayer's distance when there is no ground controller: farther than any blast reaches.
  static constexpr float kNoPlayerDistance = 1e9f;

  virtual ~PlayerSide() = default;
  virtual platform::Component* FindGroundController(platform::Transform* player) = 0;
  virtual void SetCanrun(platform::Component* controller, bool canrun) = 0;
  virtual void SetReloading(bool reloading) = 0;
  virtual void ClearShootingStopped() = 0;
  virtual std::optional<int> WeaponDamage() = 0;
  virtual void SetKickback(bool on) = 0;
  virtual void SetTargetFieldOfView(float degrees) = 0;
  virtual float BlastPlayer(const platform::Vector3& where, float radius, float damage) = 0;
};

namespace playerside {

// Installs the player's side (nullptr removes it). Not owned; it must outlive its use.
void Install(PlayerSide* side);

// The ground controller on `player` (a player::playercontroller), or nullptr.
platform::Component* FindGroundController(platform::Transform* player);
// canrun of that controller.
void SetCanrun(platform::Component* controller, bool canrun);
// The ground controller's static IsReloading.
void SetReloading(bool reloading);
// Clears the ground controller's static Isshootingstopped.
void ClearShootingStopped();
// Assignweapondamagevalue of the live ground controller, when there is one.
std::optional<int> WeaponDamage();
// "Kickback" on the live ground controller's camera animator.
void SetKickback(bool on);
// The look camera controller's static _targetFieldOfView.
void SetTargetFieldOfView(float degrees);
// An explosion at `where`: within `radius` of the live ground controller and while the
// final-kill camera does not run, the player takes `damage` and his camera shakes.
// Returns the distance to the player (PlayerSide::kNoPlayerDistance when there is no ground
// controller).
float BlastPlayer(const platform::Vector3& where, float radius, float damage);

}  // namespace playerside
}  // namespace weapons
