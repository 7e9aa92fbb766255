#include "autoplay_pilot.h"

#include <cmath>

#include "battle/uicontrol.h"
#include "battle/upgradepage.h"
#include "bots/spawning.h"
#include "platform/physics/physics.h"
#include "platform/services/kv_store.h"
#include "platform/ui/ui.h"
#include "player/cameras.h"
#include "player/playercontroller.h"
#include "player/playerflycontroller.h"
#include "scenes/ingame1.h"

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

// Whether the pilot at `eye` sees `target`'s body.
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

AutoplayPilot::AutoplayPilot(ScriptedInput& input, uint64_t seed) : input_(input), random_(seed) {}

bool AutoplayPilot::ScreenPoint(const std::string& name, Vector2& point) const {
  GameObject* go = Shown(name);
  if (!go) return false;
  RectTransform* rect = go->GetComponent<RectTransform>();
  if (!rect) return false;
  auto corners = rect->GetWorldCorners();
  if (corners[0] == corners[2]) return false;  // scaled to nothing
  Vector3 centre = (corners[0] + corners[2]) * 0.5f;
  point = {centre.x, centre.y};
  return true;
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
  if (lookFinger_ < 0 || lookPoint_.x + delta.x < 300 || lookPoint_.x + delta.x > 900 ||
      lookPoint_.y + delta.y < 250 || lookPoint_.y + delta.y > 600) {
    StopLooking();
    lookPoint_ = {600, 420};  // open sky above the middle of the screen, clear of buttons
    lookFinger_ = input_.Press(lookPoint_);
    return;
  }
  lookPoint_ += delta;
  input_.Move(lookFinger_, lookPoint_);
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
    ReleaseAll();
    TapByName("Revivebutton");  // a revive by video, when the video is there
    return;
  }
  if (Shown("Jumpbutton")) {
    ActInHelicopter();
  } else if (Shown("Shootingcontrolset")) {
    ActOnGround();
  } else {
    ActInAir();
  }
}

void AutoplayPilot::ActInHelicopter() {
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
  for (int i = 0; i < 9; ++i) {
    if (Shown("Tutorialtext" + std::to_string(i))) shown = i;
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
        lookPoint_ = {600, 420};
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

void AutoplayPilot::ActOnGround() {
  ++groundFrames_;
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
  Vector3 eye = eyeT->position();
  Vector3 forward = eyeT->forward();

  // The nearest bot it can see, else the nearest one at all.
  Transform* best = nullptr;
  Vector3 bestAim{0.0f};
  bool bestSeen = false;
  float bestDistance = 1e9f;
  for (auto& agent : UIcontrol::Obj->AllAIagents) {
    if (!agent.owner || agent.bot->Isdead()) continue;
    Transform* t = agent.owner->transform();
    Vector3 aim;
    bool seen = Sees(eye, *t, aim);
    float d = Distance(eye, aim);
    if ((seen && !bestSeen) || (seen == bestSeen && d < bestDistance)) {
      best = t;
      bestAim = aim;
      bestSeen = seen;
      bestDistance = d;
    }
  }
  if (!best) {
    Hold("Shootbutton", false);
    Hold("Joystick", false);
    StopLooking();
    return;
  }
  Vector3 to = bestAim - eye;
  float yawErr = mathf::DeltaAngle(Yaw(forward), Yaw(to));
  float pitchErr = Pitch(to) - Pitch(forward);
  // Turn gently: the camera follows its input with a lag, so take a share of the error.
  Look(mathf::Clamp(yawErr * 0.15f, -4.0f, 4.0f), mathf::Clamp(pitchErr * 0.15f, -3.0f, 3.0f));

  bool aimed = bestSeen && std::fabs(yawErr) < 2.5f && std::fabs(pitchErr) < 2.5f;
  aimedFrames_ = aimed ? aimedFrames_ + 1 : 0;

  // Walk closer when the bot is out of sight or far; stand still to shoot. Walking into a wall
  // for a second means an obstacle: step round it for a while.
  bool walk = (!bestSeen || bestDistance > 60.0f) && std::fabs(yawErr) < 30.0f;
  Vector3 here = me->transform()->position();
  if (groundFrames_ % 50 == 0) {
    if (walk && sidestepFrames_ == 0 && Distance(here, lastSpot_) < 1.0f) {
      sidestepFrames_ = 75 + random_.Range(0, 50);
      sidestepSign_ = random_.Range(0, 2) == 0 ? -1.0f : 1.0f;
    }
    lastSpot_ = here;
  }
  if (sidestepFrames_ > 0) {
    --sidestepFrames_;
    Hold("Joystick", true, {100.0f * sidestepSign_, 30.0f});
  } else {
    Hold("Joystick", walk, {0.0f, 100.0f});
  }

  // A rocket at the first bot in sight while rockets are in stock.
  const int rockets = PlayerPrefs::GetInt(battle::Upgradepage::Launchersavailable);
  if (rocketState_ == 0 && rockets > 0 && bestSeen && bestDistance > 15.0f && aimedFrames_ > 10) {
    Hold("Shootbutton", false);
    if (TapByName("Launcherbutton")) rocketState_ = 1;
    rocketFrames_ = 0;
    return;
  }
  if (rocketState_ == 1 || rocketState_ == 2) {
    ++rocketFrames_;
    if (rocketState_ == 1 && rocketFrames_ > 30) {
      Hold("Shootbutton", aimed);
      if (rocketFrames_ > 45 && aimed) rocketState_ = 2;
    } else if (rocketState_ == 2 && rocketFrames_ > 120) {
      Hold("Shootbutton", false);
      if (TapByName("Weaponbutton")) rocketState_ = 3;
    }
    return;
  }

  // A grenade now and then at a bot within throwing range.
  const int grenades = PlayerPrefs::GetInt(battle::Upgradepage::Grenadesavailable);
  if (grenades > 0 && bestSeen && bestDistance > 10.0f && bestDistance < 30.0f &&
      groundFrames_ >= nextGrenadeFrame_ && aimedFrames_ > 5) {
    nextGrenadeFrame_ = groundFrames_ + 600 + random_.Range(0, 300);
    Hold("Shootbutton", false);
    TapByName("Grenadebutton");
    return;
  }

  Hold("Shootbutton", aimedFrames_ > 3);
}

}  // namespace skydive
