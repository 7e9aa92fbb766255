/*
 * Finds the ground player, passes damage to him and tells whether he has landed. The build picks
 * one of two versions: with both player headers present it uses the controllers directly,
 * otherwise it works by tag and message.
 */
#include "bots/player_side.h"

#if __has_include("player/playercontroller.h") && __has_include("player/playerflycontroller.h")
#define BOTS_HAVE_PLAYER 1
#include "player/playercontroller.h"
#include "player/playerflycontroller.h"
#else
#define BOTS_HAVE_PLAYER 0
#endif

namespace bots::playerside {

using platform::GameObject;

#if BOTS_HAVE_PLAYER

GameObject* GroundPlayerObject() {
  auto* ground = player::playercontroller::Obj.get();
  return ground ? ground->gameObject() : nullptr;
}

bool DamagePlayer(GameObject* body, float damage, const platform::Vector3& source) {
  if (!body) return false;
  // The ground controller is tried first; a skydiving body passes the damage on to the ground
  // controller it refers to.
  if (auto* ground = body->GetComponentInParent<player::playercontroller>()) {
    ground->DamagePlayer(damage, source);
    return true;
  }
  if (auto* sky = body->GetComponentInParent<player::Playerflycontroller>()) {
    if (auto* ground = sky->_playercontroller.get()) {
      ground->DamagePlayer(damage, source);
      return true;
    }
  }
  return false;
}

bool PlayerHasLanded() {
  auto* sky = player::Playerflycontroller::Obj.get();
  // Without a skydive controller the player counts as landed, so bot fights aren't held back.
  return !sky || sky->Isreachedground;
}

#else

// Until the player's controllers are part of the build: the ground player is found by his tag
// and hurt through his "DamagePlayer" message.
GameObject* GroundPlayerObject() { return GameObject::FindWithTag("Player"); }

bool DamagePlayer(GameObject* body, float damage, const platform::Vector3&) {
  if (!body) return false;
  // The message carries only the damage; the source position is dropped, and true means the
  // message was sent.
  body->SendMessage("DamagePlayer", damage);
  return true;
}

bool PlayerHasLanded() { return true; }

#endif

}  // namespace bots::playerside
