// A bot's health: shields that take damage first, health points, the list of body colliders
// (each with a hit box that reports here), the damage step and the death step. A dead bot's
// body parts turn into free rigid bodies (a ragdoll) and stay in the scene.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/squadai/hit_box.h"
#include "platform/squadai/squad_hooks.h"

namespace platform {

class Collider;

class AIHealth : public Component, public HitBoxOwner {
 public:
  float health = 100.0f;      // health points; 0 or below is dead
  float shields = 0.0f;       // points absorbed before health is touched
  float maxShields = 0.0f;    // shields regrow to this
  float shieldRegenDelay = 4.0f;  // seconds without damage before shields regrow
  float shieldRegenRate = 10.0f;  // points per second
  // The body colliders; each one's object carries the hit box that reports to this health.
  // Left empty, every hit box under this object is taken at Awake.
  std::vector<Ref<Collider>> bodyColliders;
  // Game flags: the bot belongs to the AI team (the player's shot kills count), and the death
  // step has run.
  bool CheckIsAIteam = false;
  bool Isdead = false;
  // The death was handed to a death animation (set by the game before the package's death).
  bool deathAnimated = false;

  void SetHooks(Component* owner, SquadHooks* hooks) { hooks_.Set(owner, hooks); }

  // The damage step (through a hit box): shields first, then health; at 0 or below the game
  // (or, without hooks, the package) runs the death.
  void OnHitBoxDamage(HitBox& box, const HitBoxDamage& damage) override;
  // The death step; runs once.
  void Die(bool causedByGrenade);
  // The package's own death: behaviours, gun and perception stop, parts become a ragdoll.
  void RunPackageDeath();
  // Marks the death done and switches this health off.
  void FinishDeath();

  // Seconds of game time since the last damage (a large number before the first).
  float SinceLastDamage() const;

 protected:
  void Awake() override;
  void Update() override;

 private:
  SquadHooksLink hooks_;
  float lastDamageTime_ = -1e6f;
  Vector3 lastHitDirection_{0.0f};
};

}  // namespace platform
