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

constexpr float kScreenWidth = 1280.0f, kScreenHeight = 720.0f;
// What the pilot's eyes see through: not its own body (10), the helicopters (27) or effects (2).
constexpr LayerMask kSight = LayerMask::All().Without(10).Without(27).Without(2);

GameObject* Shown(const std::string& name) { return GameObject::Find(name); }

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

// Nothing that takes touches lies under `p`: a finger there turns the view.
bool OpenScreen(Vector2 p) {
  if (p.x < 1 || p.y < 1 || p.x > kScreenWidth - 1 || p.y > kScreenHeight - 1) return false;
  return EventSystem::RaycastAll(p).empty();
}

}  // namespace

AutoplayPilot::AutoplayPilot(ScriptedInput& input, uint64_t seed) : input_(input), random_(seed) {}

bool AutoplayPilot::ScreenPoint(const std::string& name, Vector2& point) const {
  GameObject* go = Shown(name);
  if (!go) return false;
  return EventSystem::TouchPointOf(*go, point);
}

bool AutoplayPilot::TapByName(const std::string& name) {
  Vector2 point;
  if (!ScreenPoint(name, point)) return false;
  if (tapFinger_ >= 0) input_.Release(tapFinger_);
  tapFinger_ = input_.Press(point);
  return true;
}

void AutoplayPilot::Hold(const std::string& name, bool down, Vector2 offset) {
  auto it = held_.find(name);
  if (!down) {
    if (it != held_.end()) {
      input_.Release(it->second);
      held_.erase(it);
    }
    return;
  }
  Vector2 point;
  if (!ScreenPoint(name, point)) {
    if (it != held_.end()) Hold(name, false);
    return;
  }
  if (it == held_.end()) {
    held_[name] = input_.Press(point);  // pressed at the centre, then moved
  } else {
    input_.Move(it->second, point + offset);
  }
}

void AutoplayPilot::ReleaseAll() {
  for (auto& [name, finger] : held_) input_.Release(finger);
  held_.clear();
  if (tapFinger_ >= 0) input_.Release(tapFinger_);
  tapFinger_ = -1;
  StopLooking();
}

void AutoplayPilot::CancelAll() {
  for (auto& [name, finger] : held_) input_.Cancel(finger);
  held_.clear();
  if (tapFinger_ >= 0) input_.Cancel(tapFinger_);
  tapFinger_ = -1;
  if (lookFinger_ >= 0) input_.Cancel(lookFinger_);
  lookFinger_ = -1;
}

void AutoplayPilot::StopLooking() {
  if (lookFinger_ >= 0) input_.Release(lookFinger_);
  lookFinger_ = -1;
}

// The middle of the widest stretch of open screen, where a look drag has room to move.
Vector2 AutoplayPilot::LookAnchor() {
  if (frame_ < anchorFrame_ && OpenScreen(anchor_)) return anchor_;
  anchorFrame_ = frame_ + 100;
  // Every point looked at lies on one 40-pixel lattice through (20, 20), so each is ray cast
  // at most once per search: -1 not yet asked, 0 covered, 1 open.
  constexpr int kCols = static_cast<int>(kScreenWidth / 40.0f);
  constexpr int kRows = static_cast<int>(kScreenHeight / 40.0f);
  std::array<signed char, kCols * kRows> open;
  open.fill(-1);
  auto openAt = [&open](float x, float y) {
    const int col = static_cast<int>(std::floor((x - 20.0f) / 40.0f));
    const int row = static_cast<int>(std::floor((y - 20.0f) / 40.0f));
    if (col < 0 || row < 0 || col >= kCols || row >= kRows) return OpenScreen({x, y});
    signed char& known = open[static_cast<size_t>(row * kCols + col)];
    if (known < 0) known = OpenScreen({x, y}) ? 1 : 0;
    return known == 1;
  };
  float bestRoom = -1.0f;
  for (float y = 60.0f; y < kScreenHeight - 40.0f; y += 40.0f) {
    for (float x = 60.0f; x < kScreenWidth - 40.0f; x += 40.0f) {
      if (!openAt(x, y)) continue;
      // Room: open points along the two axes, up to 6 steps each way.
      float room = 0.0f;
      for (Vector2 dir : {Vector2{1, 0}, Vector2{-1, 0}, Vector2{0, 1}, Vector2{0, -1}}) {
        int k = 1;
        while (k <= 6) {
          const Vector2 p = Vector2{x, y} + dir * (40.0f * static_cast<float>(k));
          if (!openAt(p.x, p.y)) break;
          ++k;
        }
        room += static_cast<float>(k);
      }
      if (room > bestRoom) {
        bestRoom = room;
        anchor_ = {x, y};
      }
    }
  }
  return anchor_;
}

// Drags a finger on open screen by as many pixels as the turn needs at the look rate.
void AutoplayPilot::Look(float yawDegrees, float pitchDegrees) {
  auto* cam = player::CameraControllesAssaults::myScript.get();
  if (!cam) return;
  int step = mathf::Clamp(PlayerPrefs::GetInt(battle::Upgradepage::Sensitivityvalue), 0, 10);
  float rate = static_cast<float>(player::CameraControllesAssaults::Sensitivityvalues[static_cast<size_t>(step)]);
  int fingers = Input::touchCount() > 0 ? Input::touchCount() : 1;
  float degreesPerPixel = (1.0f / kScreenWidth) *
                          (player::CameraControllesAssaults::_targetFieldOfView / 40.0f) *
                          (static_cast<float>(fingers) * 0.5f) * rate;
  if (degreesPerPixel <= 0.0f) return;
  Vector2 delta{mathf::Clamp(yawDegrees / degreesPerPixel, -40.0f, 40.0f),
                mathf::Clamp(pitchDegrees / degreesPerPixel, -30.0f, 30.0f)};
  if (lookFinger_ < 0 || !OpenScreen(lookPoint_ + delta)) {
    StopLooking();
    lookPoint_ = LookAnchor();
    lookFinger_ = input_.Press(lookPoint_);
    return;
  }
  lookPoint_ += delta;
  input_.Move(lookFinger_, lookPoint_);
  pendingYaw_ += delta.x * degreesPerPixel;
  pendingPitch_ += delta.y * degreesPerPixel;
}

void AutoplayPilot::CountWaves() {
  auto* chopper = bots::CreateAIfromchopper::Obj.get();
  if (!chopper) return;
  if (waves_ == 0 && chopper->Noofplayerstoinstantiate > 0) waves_ = 1;
  int rest = chopper->Playerstogerneratefornextwave;
  if (lastWaveRest_ >= 0 && rest < lastWaveRest_) ++waves_;
  lastWaveRest_ = rest;
}

void AutoplayPilot::Act() {
  ++frame_;
  CountWaves();
  if (tapFinger_ >= 0) {
    input_.Release(tapFinger_);
    tapFinger_ = -1;
    return;  // one tap at a time: the release frame makes no other choice
  }
  if (Shown("Revivebutton")) {
    // Asks once per offer for the video; with none to watch the offer runs out.
    if (!reviveAsked_) {
      ReleaseAll();
      reviveAsked_ = TapByName("Revivebutton");
    }
    return;
  }
  reviveAsked_ = false;
  if (Shown("Jumpbutton")) {
    ActInHelicopter();
  } else if (Shown("Shootingcontrolset")) {
    ActOnGround();
  } else {
    ActInAir();
  }
}

void AutoplayPilot::ActInHelicopter() {
  if (Shop()) return;
  // A moment after the flying controls appear, jump as a player would.
  if (frame_ > 4 * 50) TapByName("Jumpbutton");
}

void AutoplayPilot::ActInAir() {
  auto* sky = player::Playerflycontroller::Obj.get();
  if (!sky || !sky->IsJumped) return;
  Vector3 at = sky->transform()->position();
  float height = at.y - scenes::TerrainHeight(at.x, at.z);
  // Dive while high up, ease off lower down, and open the parachute before the ground when the
  // game's own rule (something other than ground below) has not opened it.
  Hold("Flyjoystick", height > 220.0f, {0.0f, 110.0f});
  if (!parachuteAsked_ && height < 140.0f) {
    parachuteAsked_ = true;
    input_.TapKey(KeyCode::kSpace);
  }
}

bool AutoplayPilot::FollowTutorial() {
  if (Shown("Shoothintok")) {
    TapByName("Shoothintok");
    return true;
  }
  int shown = -1;
  // The hints are children of the "Tutorial" group: while no group of that name is shown, no
  // hint is, and the nine searches of the whole scene are skipped (every level but the first).
  if (Shown("Tutorial")) {
    for (int i = 0; i < 9; ++i) {
      if (Shown("Tutorialtext" + std::to_string(i))) shown = i;
    }
  }
  if (shown < 0 || shown == 8) return false;  // no tutorial, or it is over
  if (tutorialWait_ > 0) {
    --tutorialWait_;
    return true;
  }
  tutorialWait_ = 15;
  switch (shown) {
    case 0:  // look around: a finger put down, then dragged well past its first frame's motion
      if (lookFinger_ < 0) {
        lookPoint_ = LookAnchor();
        lookFinger_ = input_.Press(lookPoint_);
      } else {
        lookPoint_ += Vector2(25.0f, 0.0f);
        input_.Move(lookFinger_, lookPoint_);
      }
      tutorialWait_ = 0;
      break;
    case 1:  // press the stick
      StopLooking();
      TapByName("Joystick");
      tutorialWait_ = 200;  // the shoot button opens 3 s later
      break;
    case 2: TapByName("Shootbutton"); break;
    case 3: TapByName("Zoombutton"); break;
    case 4: TapByName("Zoombutton"); break;
    case 7: TapByName("Groundjumpbutton"); break;
    case 5: TapByName("Crouchbutton"); break;
    case 6: TapByName("Crouchbutton"); break;
    default: break;
  }
  return true;
}

// ---------------------------------------------------------------- the shop

// Before the jump, with the game paused: rockets first (one clears a group), then grenades,
// each time the best pack the coins allow while the stock is low.
bool AutoplayPilot::Shop() {
  if (shopDone_) return false;
  if (tapFinger_ >= 0) return true;  // the release frame of the last tap
  const int coins = battle::Upgradepage::CheckCash();
  switch (shopStep_) {
    case 0: {
      const auto& offers = weapons::ShippedShopOffers();
      const int rockets = PlayerPrefs::GetInt(battle::Upgradepage::Launchersavailable);
      const int grenades = PlayerPrefs::GetInt(battle::Upgradepage::Grenadesavailable);
      shopPanel_.clear();
      auto best = [&](const std::vector<int>& prices, int budget) {
        int pick = -1;
        for (size_t i = 0; i < prices.size(); ++i) {
          if (prices[i] <= budget && (pick < 0 || prices[i] > prices[static_cast<size_t>(pick)])) {
            pick = static_cast<int>(i);
          }
        }
        return pick;
      };
      if (rockets < kRocketStock) {
        shopOffer_ = best(offers.Launcherprices, coins);
        if (shopOffer_ >= 0) shopPanel_ = "Launcherpopup";
      }
      if (shopPanel_.empty() && grenades < kGrenadeStock) {
        shopOffer_ = best(offers.Grenadesprices, coins);
        if (shopOffer_ >= 0) shopPanel_ = "Granadepopup";
      }
      if (shopPanel_.empty() || !TapByName("Pausebutton")) {
        shopDone_ = true;
        return false;
      }
      shopStep_ = 1;
      return true;
    }
    case 1:
      if (!TapByName(shopPanel_ == "Launcherpopup" ? "Rocketshopbutton" : "Grenadeshopbutton")) break;
      shopStep_ = 2;
      return true;
    case 2:
      if (!TapByName(shopPanel_ + "offer" + std::to_string(shopOffer_))) break;
      shopStep_ = 3;
      return true;
    case 3:
      if (!TapByName(shopPanel_ + "close")) break;
      shopStep_ = 4;
      return true;
    case 4:
      if (!TapByName("Continuebutton")) break;
      ++shopRounds_;
      shopStep_ = 0;  // maybe a second item
      if (shopRounds_ >= 2) shopDone_ = true;
      return true;
    default: break;
  }
  // A page that is not there: leave the shop and go on playing.
  TapByName("Continuebutton");
  shopDone_ = true;
  return true;
}

// ---------------------------------------------------------------- the fight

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
