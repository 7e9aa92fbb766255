// Formation followers with a captain: each follower walks to its slot beside the captain
// while it has no enemy to fight.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace platform {

class AIFormationFollower;

class AIFormationCaptain : public Component {
 public:
  float spacing = 3.0f;  // metres between slots
  // The members; setting them gives each its slot (0, 1, ...) behind the captain.
  void SetMembers(const std::vector<Ref<AIFormationFollower>>& members);
  const std::vector<Ref<AIFormationFollower>>& members() const { return members_; }
  // Offset of slot `index` in the captain's frame: rows of two, behind and to the sides.
  Vector3 SlotOffset(int index) const;

 private:
  std::vector<Ref<AIFormationFollower>> members_;
};

class AIFormationFollower : public Component {
 public:
  Ref<AIFormationCaptain> captain;
  int slot = 0;

 protected:
  void Update() override;
};

}  // namespace platform
