// The few things the bots read from or do to the player, kept in one place. Every call tests
// that the player's controllers exist and does nothing (or gives the fallback) otherwise.
#pragma once

#include "platform/core/core.h"

namespace bots::playerside {

// The ground player's object while his ground controller exists, else nullptr.
platform::GameObject* GroundPlayerObject();
// A bot's shot from `source` (the muzzle, world position) struck `body` (tagged "Player"): the
// ground player on it, or the ground controller of the skydiving player on it, takes `damage`
// and the HUD marks where it came from. Returns whether someone did.
bool DamagePlayer(platform::GameObject* body, float damage, const platform::Vector3& source);
// The player has reached the ground (true when there is no skydive controller at all).
bool PlayerHasLanded();

}  // namespace bots::playerside
