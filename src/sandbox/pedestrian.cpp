/*
 * Runs the life cycle of the sandbox's people: hits drain health, death lays the body down and
 * calls OnDeath, and Resurrect reverses it. The dead flag links the parts, since it stops movement
 * and further hits until it is cleared.
 */
#include "sandbox/pedestrian.h"

#include "platform/core/log.h"
#include "sandbox/catchable_items.h"
#include "sandbox/fp_character.h"

namespace sandbox {

using namespace platform;

// Keeps position and yaw and zeroes pitch and roll, which undoes the 90 degree tilt from
// TakeGunHit.
void SandboxPerson::Resurrect(const std::string& reason) {
  log::Debug("{} resurrected ({})", gameObject()->name(), reason);
  dead = false;
  health = maxHealth;
  transform()->SetRotation(quat::Euler(0.0f, transform()->eulerAngles().y, 0.0f));
}

void SandboxPerson::TakeGunHit(float damage, const Vector3&) {
  if (dead) return;
  health -= damage;
  if (health > 0.0f) return;
  // Set before OnDeath, so later hits return early and one death drops money once.
  dead = true;
  // Lies down where it fell.
  transform()->SetRotation(quat::Euler(90.0f, transform()->eulerAngles().y, 0.0f));
  OnDeath();
}

void Pedestrian::Update() {
  if (dead || walkPoints.empty()) return;
  const Vector3 here = transform()->position();
  Vector3 target = walkPoints[nextPoint_ % walkPoints.size()];
  target.y = here.y;
  const Vector3 to = target - here;
  const float step = walkSpeed * Time::deltaTime();
  // Snapping to the point prevents overshoot and keeps a zero vector out of Normalized.
  if (Magnitude(to) <= step) {
    transform()->SetPosition(target);
    nextPoint_ = (nextPoint_ + 1) % walkPoints.size();
    return;
  }
  const Vector3 dir = Normalized(to);
  transform()->SetPosition(here + dir * step);
  transform()->SetRotation(quat::LookRotation(dir));
}

void Pedestrian::OnDeath() {
  if (CatchableItemsHandler::instance) {
    CatchableItemsHandler::instance->ThrowNewCatchableItemMoney(gameObject());
  }
  if (!partOfMission && respawnSeconds > 0.0f) Invoke(&Pedestrian::Respawn, respawnSeconds);
}

void Pedestrian::Respawn() {
  // Checked again because a mission may have claimed or revived the pedestrian during the delay.
  if (dead && !partOfMission) Resurrect("Pedestrian respawn");
}

void MissionEnemy::Update() {
  // Keeps an eye on the player.
  if (dead || !FPCharacter::main) return;
  Vector3 to = FPCharacter::main->transform()->position() - transform()->position();
  to.y = 0.0f;
  if (Magnitude(to) > 0.01f) transform()->SetRotation(quat::LookRotation(Normalized(to)));
}

}  // namespace sandbox
