/*
 * Passes the weapons' calls on to whichever player object is currently installed. The pointer is
 * read afresh on each call, so a change of object takes effect with the next one.
 */
#include "weapons/player_bridge.h"

namespace weapons::playerside {

using namespace platform;

namespace {
PlayerSide* installed = nullptr;
}  // namespace

void Install(PlayerSide* side) { installed = side; }

Component* FindGroundController(Transform* playerTransform) {
  return installed ? installed->FindGroundController(playerTransform) : nullptr;
}

void SetCanrun(Component* controller, bool canrun) {
  if (installed) installed->SetCanrun(controller, canrun);
}

void SetReloading(bool reloading) {
  if (installed) installed->SetReloading(reloading);
}

void ClearShootingStopped() {
  if (installed) installed->ClearShootingStopped();
}

// An empty result means either no side or no value from it; callers cannot tell which.
std::optional<int> WeaponDamage() { return installed ? installed->WeaponDamage() : std::nullopt; }

void SetKickback(bool on) {
  if (installed) installed->SetKickback(on);
}

void SetTargetFieldOfView(float degrees) {
  if (installed) installed->SetTargetFieldOfView(degrees);
}

float BlastPlayer(const Vector3& where, float radius, float damage) {
  // The huge fallback distance lets callers compare it with a radius without a special case.
  return installed ? installed->BlastPlayer(where, radius, damage) : PlayerSide::kNoPlayerDistance;
}

}  // namespace weapons::playerside
