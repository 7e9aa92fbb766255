// The game's rules at the squad package's fixed points. The package runs a bot's damage, death
// and shot steps itself; a game component on the bot implements SquadHooks and installs itself
// on the bot's health and gun (AIHealth::SetHooks, AIGun::SetHooks) to take those steps over.
// Without hooks the package's defaults apply (die at once, no bullets, plain hit-box damage).
#pragma once

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace platform {

class AIHealth;
class AIGun;
class AIBullet;
class GameObject;
struct HitBoxDamage;
struct RaycastHit;

class SquadHooks {
 public:
  virtual ~SquadHooks() = default;
  // Health fell to 0 or below through `damage`. The game decides when the death step runs
  // (AIHealth::Die); it may defer it.
  virtual void OnLethalDamage(AIHealth& health, const HitBoxDamage& damage) = 0;
  // The death step, asked for by AIHealth::Die. The game runs its own steps and must call
  // AIHealth::RunPackageDeath (ragdoll, behaviours stopped) and AIHealth::FinishDeath.
  virtual void OnDeath(AIHealth& health, bool causedByGrenade) = 0;
  // One shot of the gun, before its pellets leave the spawn point.
  virtual void OnShot(AIGun& gun) = 0;
  // An object of the game's pool `entry` (switched on), or nullptr: that pellet or effect is
  // skipped.
  virtual GameObject* TakePooled(AIGun& gun, int entry) = 0;
  // A bullet of `gun` struck `hit`. The bullet switches itself off afterwards either way.
  virtual void OnBulletHit(AIBullet& bullet, const RaycastHit& hit) = 0;
};

// A hooks pointer tied to the component that implements it; empty once that component dies.
class SquadHooksLink {
 public:
  void Set(Component* owner, SquadHooks* hooks) {
    owner_ = Ref<Component>(owner);
    hooks_ = owner ? hooks : nullptr;
  }
  SquadHooks* get() const { return owner_ ? hooks_ : nullptr; }

 private:
  Ref<Component> owner_;
  SquadHooks* hooks_ = nullptr;
};

}  // namespace platform
