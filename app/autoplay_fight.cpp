// The pilot on the ground: what it sees, where it hides, how it walks, turns and fires.
#include "autoplay_pilot.h"
#include <algorithm>
#include <array>
#include <cmath>

#include "battle/uicontrol.h"
#include "battle/saved_progress.h"
#include "bots/spawning.h"
#include "platform/physics/physics.h"
#include "platform/services/kv_store.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui.h"
#include "player/cameras.h"
#include "player/playercontroller.h"
#include "player/playerflycontroller.h"
#include "scenes/ingame1.h"
#include "weapons/gun_catalogue.h"

namespace skydive {

using namespace platform;
using battle::UIcontrol;

namespace {

// What the pilot's eyes see through: not its own body (10), the helicopters (27) or effects (2).
constexpr LayerMask kSight = LayerMask::All().Without(10).Without(27).Without(2);

float Yaw(const Vector3& v) { return std::atan2(v.x, v.z) * mathf::kRad2Deg; }
float Pitch(const Vector3& v) {
  float flat = std::sqrt(v.x * v.x + v.z * v.z);
  return std::atan2(v.y, flat) * mathf::kRad2Deg;
}

// Whether the pilot at `eye` sees `target`'s body at `aimPoint`, which it sets 1.3 m above the
// feet.
bool Sees(const Vector3& eye, Transform& target, Vector3& aimPoint) {
  aimPoint = target.position() + Vector3(0, 1.3f, 0);
  Vector3 to = aimPoint - eye;
  RaycastHit hit;
  if (!Physics::Raycast(eye, Normalized(to), hit, Magnitude(to) + 1.0f, kSight,
                        QueryTriggerInteraction::kIgnore)) {
    return false;
  }
  return hit.transform() && hit.transform()->IsChildOf(target);
}

}  // namespace

void AutoplayPilot::Perceive(const Vector3& eye) {
  seen_.clear();
  for (auto& agent : UIcontrol::Obj->AllAIagents) {
    if (!agent.owner || agent.bot->Isdead()) continue;
    Transform* t = agent.owner->transform();
    Bot bot;
    bot.owner = agent.owner;
    bot.feet = t->position();
    bot.visible = Sees(eye, *t, bot.aim);
    bot.distance = Distance(eye, bot.aim);
    seen_.push_back(bot);
  }
}

int AutoplayPilot::BotsNear(const Vector3& point, float radius) const {
  int n = 0;
  for (const Bot& b : seen_) {
    if (Distance(b.feet, point) <= radius) ++n;
  }
  return n;
}

// Whether the crosshair rests on a live bot: what the hit scanner would strike now.
bool AutoplayPilot::CrosshairOnBot(const Vector3& eye, const Vector3& forward) const {
  RaycastHit hit;
  if (!Physics::Raycast(eye, forward, hit, 400.0f, kSight, QueryTriggerInteraction::kIgnore)) {
    return false;
  }
  if (!hit.transform()) return false;
  for (const Bot& b : seen_) {
    if (b.owner && hit.transform()->IsChildOf(*b.owner->transform())) return true;
  }
  return false;
}

// A spot within a short walk that none of the bots in sight can see; false when there is none.
bool AutoplayPilot::FindCover(const Vector3& here, Vector3& spot) const {
  const LayerMask scenery = kSight.Without(21);
  for (float radius : {4.0f, 7.0f, 10.0f, 14.0f}) {
    for (int k = 0; k < 16; ++k) {
      const float angle = (static_cast<float>(k) + (radius > 5.0f ? 0.5f : 0.0f)) * 22.5f *
                          mathf::kDeg2Rad;
      const Vector3 flat(std::sin(angle) * radius, 0.0f, std::cos(angle) * radius);
      RaycastHit ground;
      if (!Physics::Raycast(here + flat + Vector3(0, 4, 0), Vector3(0, -1, 0), ground, 8.0f,
                            scenery, QueryTriggerInteraction::kIgnore)) {
        continue;
      }
      const Vector3 foot = ground.point;
      if (std::fabs(foot.y - here.y) > 1.5f) continue;
      // A straight walk there.
      RaycastHit block;
      Vector3 from = here + Vector3(0, 0.3f, 0), to = foot + Vector3(0, 0.3f, 0);
      if (Physics::Raycast(from, Normalized(to - from), block, Distance(from, to), scenery,
                           QueryTriggerInteraction::kIgnore)) {
        continue;
      }
      bool hidden = true;
      const Vector3 body = foot + Vector3(0, 1.2f, 0);
      for (const Bot& b : seen_) {
        if (!b.visible || b.distance > 90.0f) continue;
        const Vector3 gun = b.feet + Vector3(0, 1.5f, 0);
        RaycastHit wall;
        if (!Physics::Raycast(gun, Normalized(body - gun), wall, Distance(gun, body) - 0.3f,
                              scenery, QueryTriggerInteraction::kIgnore) ||
            (wall.transform() && b.owner && wall.transform()->IsChildOf(*b.owner->transform()))) {
          hidden = false;
          break;
        }
      }
      if (hidden) {
        spot = foot;
        return true;
      }
    }
  }
  return false;
}

// Holds the stick so the player walks along `direction` (flat, world space) whatever the
// camera's heading.
void AutoplayPilot::WalkTowards(const Vector3& direction, const Vector3& forward) {
  Vector3 f(forward.x, 0.0f, forward.z);
  if (Magnitude(f) < 1e-3f || Magnitude(direction) < 1e-3f) {
    Hold("Joystick", false);
    return;
  }
  f = Normalized(f);
  const Vector3 r(f.z, 0.0f, -f.x);
  const Vector3 d = Normalized(Vector3(direction.x, 0.0f, direction.z));
  Hold("Joystick", true, {Dot(d, r) * 100.0f, Dot(d, f) * 100.0f});
}

// Turns the view towards `point`, allowing for the turn still under way from earlier drags.
void AutoplayPilot::AimAt(const Vector3& eye, const Vector3& forward, const Vector3& point,
                          float& yawErr, float& pitchErr) {
  const Vector3 to = point - eye;
  yawErr = mathf::DeltaAngle(Yaw(forward), Yaw(to));
  pitchErr = Pitch(to) - Pitch(forward);
  Look(yawErr - pendingYaw_, pitchErr - pendingPitch_);
}

void AutoplayPilot::SetCrouch(bool crouch) {
  if (CanTap() && UIcontrol::CheckCrouch != crouch && frame_ >= nextCrouchFrame_) {
    nextCrouchFrame_ = frame_ + 25;
    TapByName("Crouchbutton");
  }
}

void AutoplayPilot::SetZoom(bool zoom) {
  if (CanTap() && UIcontrol::Enablezoom != zoom && frame_ >= nextZoomFrame_) {
    nextZoomFrame_ = frame_ + 40;
    TapByName("Zoombutton");
  }
}

void AutoplayPilot::ActOnGround() {
  ++groundFrames_;
  // The camera eases towards the drags given; this much of them is still to come.
  pendingYaw_ *= 0.92f;
  pendingPitch_ *= 0.92f;
  if (FollowTutorial()) {
    Hold("Shootbutton", false);
    Hold("Joystick", false);
    return;
  }
  auto* me = player::playercontroller::Obj.get();
  auto* cam = player::CameraControllesAssaults::myScript.get();
  if (!me || !cam || !UIcontrol::Obj || me->IsDead) {
    ReleaseAll();
    return;
  }
  Transform* eyeT = cam->transform();
  const Vector3 eye = eyeT->position();
  const Vector3 forward = eyeT->forward();
  const Vector3 here = me->transform()->position();
  Perceive(eye);

  // The target: a bot in sight, the nearest and the one closest to the crosshair first; it is
  // kept while it stays in sight unless another is much better.
  auto score = [&](const Bot& b) {
    return b.distance + 0.4f * std::fabs(mathf::DeltaAngle(Yaw(forward), Yaw(b.aim - eye)));
  };
  const Bot* best = nullptr;
  const Bot* kept = nullptr;
  int visible = 0;
  for (const Bot& b : seen_) {
    if (b.visible) ++visible;
    if (target_ && b.owner == target_ && b.visible) kept = &b;
    if (!best || (b.visible && !best->visible) ||
        (b.visible == best->visible && score(b) < score(*best))) {
      best = &b;
    }
  }
  if (kept && best && best != kept && best->visible && score(*best) > 0.6f * score(*kept)) {
    best = kept;
  }
  if (!best) {
    Hold("Shootbutton", false);
    Hold("Joystick", false);
    StopLooking();
    target_ = {};
    return;
  }
  if (!(best->owner == target_)) {
    target_ = best->owner;
    targetVelocity_ = Vector3(0.0f);
  } else {
    targetVelocity_ = Lerp(targetVelocity_, (best->feet - targetLast_) / 0.02f, 0.2f);
  }
  targetLast_ = best->feet;
  const bool seen = best->visible;
  const float distance = best->distance;
  const float hp = me->hitpoints;

  // Where to look: the bot's middle, ahead of a walking bot by the camera's lag.
  Vector3 aimPoint = best->aim + targetVelocity_ * 0.2f;
  const int group = BotsNear(best->feet, 12.0f);

  // A grenade in flight: keep the throw's aim until it has left the hand.
  if (throwFrames_ > 0) {
    --throwFrames_;
    Hold("Shootbutton", false);
    Hold("Joystick", false);
    float yawErr, pitchErr;
    AimAt(eye, forward, throwPoint_, yawErr, pitchErr);
    return;
  }

  // The rocket launcher: up, aimed at the middle of a group, one rocket, back to the gun.
  // The stocks are store reads, made only when a launch or a throw is in question.
  const bool rocketRange = rocketState_ == 0 && seen && distance > 16.0f && distance < 38.0f;
  const int rockets =
      rocketRange ? PlayerPrefs::GetInt(battle::Upgradepage::Launchersavailable) : 0;
  if (rocketRange && rockets > 0 && (group >= 2 || rockets >= 3 || hp < 50.0f)) {
    Hold("Shootbutton", false);
    Hold("Joystick", false);
    if (UIcontrol::Enablezoom) {
      SetZoom(false);
      return;
    }
    if (TapByName("Launcherbutton")) {
      rocketState_ = 1;
      rocketFrames_ = 0;
    }
    return;
  }
  if (rocketState_ == 1 || rocketState_ == 2) {
    ++rocketFrames_;
    Hold("Joystick", false);
    float yawErr, pitchErr;
    AimAt(eye, forward, best->feet + Vector3(0, 1.0f, 0) + targetVelocity_ * 0.5f, yawErr, pitchErr);
    if (rocketState_ == 1) {
      const bool steady = std::fabs(yawErr) < 1.5f && std::fabs(pitchErr) < 1.5f;
      const bool safe = distance > 14.0f;
      Hold("Shootbutton", rocketFrames_ > 30 && steady && safe);
      if (rocketFrames_ > 30 && steady && safe && held_.count("Shootbutton")) {
        rocketState_ = 2;
        rocketFrames_ = 0;
      }
      if (rocketFrames_ > 200) rocketState_ = 2;  // no clear shot: give up this one
    } else if (rocketFrames_ > 15) {
      Hold("Shootbutton", false);
      if (rocketFrames_ > 40 && TapByName("Weaponbutton")) rocketState_ = 0;
      if (rocketFrames_ > 200) rocketState_ = 0;
    }
    return;
  }

  // A grenade at a group within throwing range, far enough not to hurt the thrower.
  if (seen && distance > 12.0f && distance < 22.0f && group >= 2 &&
      groundFrames_ >= nextGrenadeFrame_ &&
      PlayerPrefs::GetInt(battle::Upgradepage::Grenadesavailable) > 0) {
    // Launched 20 degrees above the view at 15 m/s: the view's pitch that carries it there.
    const Vector3 flat(best->feet.x - eye.x, 0.0f, best->feet.z - eye.z);
    const float range = Magnitude(flat);
    const float launch = 0.5f * std::asin(mathf::Clamp(9.81f * range / 225.0f, 0.0f, 1.0f));
    const float pitch = launch * mathf::kRad2Deg - 20.0f;
    throwPoint_ = eye + Normalized(flat) * range +
                  Vector3(0, std::tan(pitch * mathf::kDeg2Rad) * range, 0);
    float yawErr, pitchErr;
    AimAt(eye, forward, throwPoint_, yawErr, pitchErr);
    Hold("Shootbutton", false);
    Hold("Joystick", false);
    if (UIcontrol::Enablezoom) {
      SetZoom(false);
    } else if (std::fabs(yawErr) < 2.0f && std::fabs(pitchErr) < 2.0f) {
      TapByName("Grenadebutton");
      throwFrames_ = 60;
      nextGrenadeFrame_ = groundFrames_ + 200;
    }
    return;
  }

  float yawErr, pitchErr;
  AimAt(eye, forward, aimPoint, yawErr, pitchErr);
  const bool onTarget = CrosshairOnBot(eye, forward);
  lastOnTargetFrame_ = onTarget ? groundFrames_ : lastOnTargetFrame_;
  const bool firing = groundFrames_ - lastOnTargetFrame_ < 4;

  // Hurt and seen by more than one: walk to a spot out of their sight and crouch there.
  if (hp < 60.0f && visible >= 2 && coverFrames_ == 0 && groundFrames_ >= nextCoverSearch_) {
    nextCoverSearch_ = groundFrames_ + 150;
    Vector3 spot;
    if (FindCover(here, spot)) {
      coverSpot_ = spot;
      coverFrames_ = 200;
    }
  }
  bool walking = false;
  if (coverFrames_ > 0) {
    --coverFrames_;
    const Vector3 way = coverSpot_ - here;
    if (Magnitude(Vector3(way.x, 0.0f, way.z)) > 0.8f && coverFrames_ > 0) {
      SetCrouch(false);
      WalkTowards(way, forward);
      walking = true;
    } else {
      coverFrames_ = 0;
      Hold("Joystick", false);
      SetCrouch(true);
    }
  }
  if (!walking) {
    // Walk closer when the bot is out of sight or far; stand still to shoot. Walking into a
    // wall for a second means an obstacle: step round it for a while.
    const bool approach = (!seen || distance > 55.0f) && std::fabs(yawErr) < 30.0f;
    if (groundFrames_ % 50 == 0) {
      if (approach && sidestepFrames_ == 0 && Distance(here, lastSpot_) < 1.0f) {
        sidestepFrames_ = 75 + random_.Range(0, 50);
        sidestepSign_ = random_.Range(0, 2) == 0 ? -1.0f : 1.0f;
      }
      lastSpot_ = here;
    }
    if (approach) {
      SetCrouch(false);
      if (sidestepFrames_ > 0) {
        --sidestepFrames_;
        Hold("Joystick", true, {100.0f * sidestepSign_, 30.0f});
      } else {
        Hold("Joystick", true, {0.0f, 100.0f});
      }
      walking = true;
    } else {
      Hold("Joystick", false);
    }
  }

  // The scope at range, off for close fights and for walking.
  SetZoom(seen && !walking && distance > 35.0f);
  Hold("Shootbutton", seen && firing);
}

}  // namespace skydive
