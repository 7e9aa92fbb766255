// The base AI: a bot's behaviour cycle. Several times a second it looks for a visible enemy
// and engages it (closes in to its gun's range, turns and fires); otherwise it runs an override
// behaviour (take cover, investigate a hit) or its idle behaviour (move to the key object,
// wander, patrol, search). It moves the bot with the navigation agent on its object and feeds
// the animation, rotate-to-aim and sound components beside it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace platform {

class NavMeshAgent;
class Animator;
class AudioSource;
struct AudioClip;
class AITarget;
class AIGun;
class AIHealth;

enum class IdleBehaviour { kMoveToKeyObject, kWander, kPatrol, kSearch };
enum class OverrideBehaviour { kNone, kTakeCover, kInvestigate };

class AIRotateToAim;
class AIAnimation;
class AISound;
class AICoverFinder;

class AIBase : public Component {
 public:
  // A bot off the nav mesh steps onto the nearest walkable point within this many metres.
  static constexpr float kOffMeshReach = 20.0f;
  // Metres searched below a destination off the mesh for the walkable ground under it.
  static constexpr float kGroundProbe = 1000.0f;
  // The point of the nav mesh a bot walks to for `point`: `point` itself when it lies on the
  // mesh, otherwise the mesh below it (a target in the air or off the walkable ground), or the
  // nearest mesh point within kOffMeshReach; nothing when there is none.
  static std::optional<Vector3> GroundPointBelow(const Vector3& point);
  float idleSpeed = 2.0f;     // walking speed, metres per second
  float runSpeed = 4.5f;      // speed when closing in or running to cover
  float thinkInterval = 0.25f;  // seconds between decisions
  float wanderRadius = 25.0f;   // metres around the start point
  float newWanderPointDistance = 2.0f;  // a new wander point is chosen this close to the last
  float searchRadius = 12.0f;   // metres around the place an enemy was last seen
  float searchTime = 8.0f;      // seconds spent searching after losing sight of an enemy
  float overrideTime = 6.0f;    // seconds an override behaviour lasts
  std::vector<Ref<GameObject>> patrolPoints;
  // Game fields: offset of the destination from the key object (metres, in the key object's
  // frame) and the run flag.
  float OffsetXvalue = 0.0f;
  float OffsetZvalue = 0.0f;
  bool Runnow = false;

  void SetIdleBehaviour(IdleBehaviour behaviour) { idle_ = behaviour; }
  IdleBehaviour idleBehaviour() const { return idle_; }
  // Restarts the idle behaviour (a fresh destination at the next decision).
  void ReloadDefaultBehaviours();
  void CancelOverrideBehaviour();
  OverrideBehaviour overrideBehaviour() const { return override_; }
  // Engages the nearest enemy at once, seen or not.
  void StartEngaging();
  void SetKeyObject(GameObject* keyObject) { keyObject_ = keyObject; }
  GameObject* keyObject() const { return keyObject_.get(); }
  float navigationSpeed() const;
  void SetNavigationSpeed(float speed);
  // The reaction to a hit from `direction` (unit, the way the hit travelled).
  void OnDamaged(const Vector3& direction);
  // The enemy being fought, or nullptr.
  AITarget* currentEnemy() const { return enemy_.get(); }
  NavMeshAgent* agent() const { return agent_.get(); }

 protected:
  void Awake() override;
  void Update() override;
  void OnDisable() override;

 private:
  void Think();
  void Engage(AITarget& enemy);
  void RunOverride();
  void RunIdle();
  // Walks to the mesh point for `target` (GroundPointBelow).
  void MoveTo(const Vector3& target, float speed);
  std::optional<Vector3> RandomPointNear(const Vector3& centre, float radius) const;

  Ref<NavMeshAgent> agent_;
  Ref<AITarget> target_;
  Ref<AIGun> gun_;
  Ref<AIHealth> health_;
  Ref<AIRotateToAim> rotate_;
  Ref<AIAnimation> animation_;
  Ref<AISound> sound_;
  Ref<AICoverFinder> cover_;
  Ref<GameObject> keyObject_;
  Ref<AITarget> enemy_;
  IdleBehaviour idle_ = IdleBehaviour::kWander;
  OverrideBehaviour override_ = OverrideBehaviour::kNone;
  Vector3 overridePoint_{0.0f};
  float overrideUntil_ = 0.0f;
  Vector3 home_{0.0f};
  std::optional<Vector3> idlePoint_;
  int patrolIndex_ = 0;
  std::optional<Vector3> lastSeen_;
  float lastSeenTime_ = -1e6f;
  float nextThink_ = 0.0f;
  float speed_ = 2.0f;
  bool forcedEngage_ = false;
  bool speedLocked_ = false;  // frozen at speed 0 until a new speed is set
};

// Turns the bot towards what it aims at and points the gun's spawn point at it, the way a
// person shoots: a reaction time passes between first seeing a target and the first shot at
// it, and the aim misses by an error that grows with the distance and with the target's
// speed, shrinks while the bot keeps aiming at the same target, and grows with every shot of
// a burst (recoil) until a pause lets it settle again.
//
// Error radius at the target, metres:
//   (aimError + aimErrorPerMetre * distance + aimErrorPerSpeed * target speed)
//   * (aimSettled + (1 - aimSettled) * exp(-seconds aimed / aimSettleTime)) * (1 + recoil)
// where a hit on the bot restarts the seconds aimed and adds to the recoil (a flinch).
// Each shot and every aimErrorInterval seconds a new miss is drawn inside that radius, across
// the line of sight.
class AIRotateToAim : public Component {
 public:
  float turnSpeed = 360.0f;      // degrees per second of the body's yaw
  float reactionTime = 0.6f;     // seconds from first sight of a target to the first shot
  float reactionJitter = 0.25f;  // each new target draws within ±this share of reactionTime
  float aimError = 0.3f;          // metres of error at any distance
  float aimErrorPerMetre = 0.03f;  // metres of error per metre of distance
  float aimErrorPerSpeed = 0.3f;   // metres of error per metre per second of target speed
  float aimSettleTime = 1.5f;     // seconds for the error to shrink most of the way
  float aimSettled = 0.5f;        // share of the error left after long aiming, 0..1
  float recoilPerShot = 0.3f;     // share of the error each shot adds; it fades in recoilFade s
  float recoilFade = 0.4f;
  float flinch = 1.0f;            // share of the error a hit on the bot adds (it fades too)
  float aimErrorInterval = 0.3f;  // seconds between new errors while not shooting
  float aimedAngle = 12.0f;       // degrees within which the bot counts as aimed
  Ref<GameObject> aimPivot;       // turned to point at the target (the gun's spawn point)

  // A target other than the current one restarts the reaction time and the settling.
  void SetAimTarget(AITarget* target);
  AITarget* aimTarget() const { return target_.get(); }
  // True when the body faces the target within aimedAngle.
  bool IsAimed() const;
  // Aimed, and the reaction time for this target has passed.
  bool ReadyToFire() const;
  // The gun fired: recoil grows and the next shot draws a new miss.
  void OnShot();
  // The bot was hit: its aim starts settling again and jumps by `flinch`.
  void Flinch();
  // The current error radius at the target, metres (0 without a target).
  float ErrorRadius() const;

 protected:
  void Update() override;
  void OnDisable() override;

 private:
  void DrawError();
  Ref<AITarget> target_;
  Vector3 error_{0.0f};
  float nextError_ = 0.0f;
  float acquiredAt_ = 0.0f;  // the target was first seen (the reaction time runs from here)
  float settleFrom_ = 0.0f;  // the aim has been settling since
  float reaction_ = 0.0f;
  float recoil_ = 0.0f;
  float targetSpeed_ = 0.0f;
  Vector3 lastTargetPosition_{0.0f};
  bool tracked_ = false;
};

// Animation values of the bot: "Speed" (metres per second, damped), "Aim" and the "Shoot"
// trigger on the body's state machine.
class AIAnimation : public Component {
 public:
  Ref<Animator> animator;
  // Game field: present on bots that play a death animation.
  Ref<Animator> Botfireanimator1;

  void SetMovement(float metresPerSecond, float dt);
  void SetAiming(bool aiming);
  void OnShot();
};

// Sounds of the bot: shots, hurt and death.
class AISound : public Component {
 public:
  Ref<AudioSource> source;
  std::shared_ptr<AudioClip> fireClip, hurtClip, deathClip;

  void PlayFire();
  void PlayHurt();
  void PlayDeath();
};

// Finds cover: a reachable point behind a nearby obstacle, seen from the threat.
class AICoverFinder : public Component {
 public:
  float searchRadius = 20.0f;  // metres around the bot
  // A point on the nav mesh on the far side of an obstacle from `threat`, nearest the bot.
  std::optional<Vector3> FindCover(const Vector3& threat) const;
};

}  // namespace platform
