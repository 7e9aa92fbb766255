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

GameObject* Shown(const std::string& name) { return GameObject::Find(name); }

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

}  // namespace skydive
