// The few things the weapons read from or write to the player's ground controller and look
// camera, kept in one place. Every call tests that the controller exists and does nothing
// (or gives the fallback) when it does not.
#pragma once

#include <optional>

#include "platform/core/core.h"

namespace weapons::playerside {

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
// Returns the distance to the player (a large value when there is no ground controller).
float BlastPlayer(const platform::Vector3& where, float radius, float damage);

}  // namespace weapons::playerside
