// The target component: a bot's (or the player's) team, its allied and enemy teams, and the
// choice of an enemy among those it can see. Every enabled target is listed, so bots find the
// player and each other without knowing what they are.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace platform {

class AITarget : public Component {
 public:
  // The package's team identifier; enemies are those whose number is in enemyTeams.
  int teamNumber = 0;
  std::vector<int> alliedTeams;
  std::vector<int> enemyTeams;
  // Local offsets of the point enemies aim at and of the eyes this target looks from, metres.
  Vector3 aimOffset{0.0f, 1.2f, 0.0f};
  Vector3 eyeOffset{0.0f, 1.6f, 0.0f};
  // View range in metres: enemies farther away are not seen.
  float sightRange = 80.0f;
  // How strongly enemies pick this target over nearer ones (> 0): an enemy compares
  // distance / preference, so a target of preference 3 at 60 m goes before one of 1 at 25 m.
  float preference = 1.0f;

  // The "set a new team number" call of the package: the target is known by `team` from now.
  void SetTeamNumber(int team) { teamNumber = team; }
  Vector3 AimPoint() const;
  Vector3 EyePoint() const;
  bool IsEnemy(const AITarget& other) const;
  // True when a ray from this target's eyes reaches `other`'s aim point within sightRange
  // without striking anything but this target's own body first.
  bool CanSee(const AITarget& other) const;
  // The visible enemy with the smallest distance / preference, or nullptr (also while this
  // target is disabled). A visible `current` enemy is kept unless another scores better by
  // more than kKeepCurrent, so a fight does not flip between two enemies at similar range.
  static constexpr float kKeepCurrent = 1.25f;
  AITarget* FindVisibleEnemy(const AITarget* current = nullptr) const;

  // Every enabled target of the running scene, in enabling order.
  static std::vector<AITarget*> All();

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace platform
