// Builders of the weapon objects a level scene holds: the pool with its entry templates, the
// hit scanner with its effects, one gun per catalogue entry, the grenade thrower and the shop.
// Scene builders and test fixtures use them; every object is built with the scene's lifecycle
// calls held back, like the rest of a scene.
#pragma once

#include <vector>

#include "platform/core/core.h"
#include "weapons/gun_catalogue.h"

namespace platform {
class Camera;
class Text;
}  // namespace platform

namespace weapons {

class Poolmanager;
class raycastfire;
class Shooter;
class ThrowGrenade;
class Purchasegrenades;

// Layer of shells, grenades, rockets and effects: the scanner's rays pass through it and it
// does not collide with the ground player's body (layer 10).
inline constexpr int kProjectileLayer = 2;
inline constexpr int kPlayerBodyLayer = 10;

// The pool of the level scene on `host`, with a template for entries 0..20.
Poolmanager* MakePool(platform::GameObject* host);

// The hit scanner on the player's camera object, with its mark, particle and blood templates.
raycastfire* MakeScanner(platform::GameObject* camera);

// What every gun is wired to.
struct GunWiring {
  platform::Transform* holder = nullptr;      // the guns' parent (moves with the view)
  platform::Transform* player = nullptr;      // the ground player (its controller)
  platform::Transform* weaponRoot = nullptr;  // carrier of the arms' animator
  platform::Camera* mainCamera = nullptr;
  platform::Camera* weaponCamera = nullptr;
  platform::Transform* rayfirer = nullptr;    // carries the hit scanner
};

// Gun `index` of the catalogue: an inactive entry object scaled to 0 under the holder. The
// launcher's shooter sits on the entry's first child, every other shooter on the entry.
platform::GameObject* MakeGun(const GunEntry& data, int index, const GunWiring& wiring);
// The shooter of a gun entry made by MakeGun.
Shooter* ShooterOf(platform::GameObject* gunEntry);

// The grenade thrower: an inactive object under `parent` whose release point is `startPoint`
// (forward is the throw).
ThrowGrenade* MakeGrenadeThrower(platform::Transform* parent, platform::Transform* startPoint);

}  // namespace weapons
