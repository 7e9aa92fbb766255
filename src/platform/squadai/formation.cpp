/*
 * Sends followers to slots behind their captain by setting the idle movement of their AIBase each
 * frame, once SetMembers has linked them.
 */
#include "platform/squadai/formation.h"

#include "platform/core/game_object.h"
#include "platform/core/time.h"
#include "platform/squadai/ai_base.h"
#include "platform/squadai/ai_health.h"

namespace platform {

void AIFormationCaptain::SetMembers(const std::vector<Ref<AIFormationFollower>>& members) {
  members_ = members;
  for (size_t i = 0; i < members_.size(); ++i) {
    // An empty entry still uses up its slot number.
    if (!members_[i]) continue;
    members_[i]->captain = this;
    members_[i]->slot = static_cast<int>(i);
  }
}

Vector3 AIFormationCaptain::SlotOffset(int index) const {
  // With spacing 3, index 3 falls in row 2 on the positive side: x = 3, z = -6.
  const int row = index / 2 + 1;
  const float side = (index % 2 == 0) ? -1.0f : 1.0f;
  return {side * spacing * 0.5f * static_cast<float>(row), 0.0f, -spacing * static_cast<float>(row)};
}

void AIFormationFollower::Update() {
  AIFormationCaptain* lead = captain.get();
  AIBase* base = GetComponent<AIBase>();
  if (!lead || !base || base->currentEnemy()) return;
  // Once the captain is dead, the follower's last orders are left in place.
  if (auto* health = lead->GetComponent<AIHealth>(); health && health->Isdead) return;
  base->SetIdleBehaviour(IdleBehaviour::kMoveToKeyObject);
  base->SetKeyObject(lead->gameObject());
  const Vector3 offset = lead->SlotOffset(slot);
  base->OffsetXvalue = offset.x;
  base->OffsetZvalue = offset.z;
}

}  // namespace platform
