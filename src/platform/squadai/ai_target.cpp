#include "platform/squadai/ai_target.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/physics/nearest_ray.h"
#include "platform/physics/physics.h"

namespace platform {

namespace {
std::vector<Ref<AITarget>>& Registry() {
  static std::vector<Ref<AITarget>> targets;
  return targets;
}
}  // namespace

Vector3 AITarget::AimPoint() const { return transform()->TransformPoint(aimOffset); }
Vector3 AITarget::EyePoint() const { return transform()->TransformPoint(eyeOffset); }

bool AITarget::IsEnemy(const AITarget& other) const {
  return &other != this &&
         std::find(enemyTeams.begin(), enemyTeams.end(), other.teamNumber) != enemyTeams.end();
}

bool AITarget::CanSee(const AITarget& other) const {
  const Vector3 eye = EyePoint();
  const Vector3 to = other.AimPoint() - eye;
  const float distance = Magnitude(to);
  if (distance > sightRange) return false;
  if (distance < 1e-3f) return true;
  // The first thing on the line that is not our own body decides; only its owner is needed,
  // so the nearest such hit is asked for instead of every hit.
  const auto notOurs = [this](const Collider& c) { return c.GetComponentInParent<AITarget>() != this; };
  RaycastHit hit;
  if (!RaycastNearestAccepted(eye, to, distance, kDefaultRaycastLayers, QueryTriggerInteraction::kIgnore,
                              notOurs, &hit)) {
    return true;  // nothing in between (a target without a body of its own)
  }
  return hit.collider.get() && hit.collider->GetComponentInParent<AITarget>() == &other;
}

AITarget* AITarget::FindVisibleEnemy(const AITarget* current) const {
  if (!isActiveAndEnabled()) return nullptr;
  AITarget* best = nullptr;
  float bestScore = 0.0f;
  const Vector3 here = transform()->position();
  // Looking only casts rays, so no target is enabled or disabled during the walk.
  auto& registry = Registry();
  std::erase_if(registry, [](const Ref<AITarget>& t) { return !t; });
  for (const Ref<AITarget>& entry : registry) {
    AITarget* other = entry.get();
    if (!IsEnemy(*other)) continue;
    const float d = Distance(here, other->transform()->position());
    float score = d / std::max(other->preference, 0.01f);
    if (other == current) score /= kKeepCurrent;
    if (d > sightRange || (best && score >= bestScore)) continue;
    if (!CanSee(*other)) continue;
    best = other;
    bestScore = score;
  }
  return best;
}

std::vector<AITarget*> AITarget::All() {
  auto& registry = Registry();
  std::erase_if(registry, [](const Ref<AITarget>& t) { return !t; });
  std::vector<AITarget*> out;
  out.reserve(registry.size());
  for (const auto& t : registry) out.push_back(t.get());
  return out;
}

void AITarget::OnEnable() {
  auto& registry = Registry();
  if (std::find(registry.begin(), registry.end(), Ref<AITarget>(this)) == registry.end()) {
    registry.emplace_back(this);
  }
}

void AITarget::OnDisable() {
  std::erase_if(Registry(), [this](const Ref<AITarget>& t) { return !t || t.get() == this; });
}

}  // namespace platform
