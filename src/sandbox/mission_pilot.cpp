/*
 * Plays the missions by turning their state into key presses and mouse motion, frame by frame.
 * Update lets Observe compare the missions with what it saw last, then Decide picks one action,
 * and the helpers below gather the wanted keys in held_ and the trigger in wantFire_. Update then
 * sends only the changes against the previous frame, while taps and mouse motion go out at once
 * from inside Decide. The kit has to be assigned before Start for moneyAtStart to be read from it.
 */
#include "sandbox/mission_pilot.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"
#include "sandbox/catchable_items.h"
#include "sandbox/fp_character.h"
#include "sandbox/mission_kinds.h"
#include "sandbox/pedestrian.h"
#include "weapons/gun_controller.h"
#include "weapons/weapon_selection.h"

namespace sandbox {

using namespace platform;

namespace {
constexpr float kDegreesPerPixel = 0.2f;  // "Mouse X" (pixels × 0.1) × the look's sensitivity 2

// Heading in degrees with 0 along +z and 90 along +x, the same convention as
// MissionSite::playerYaw.
float Yaw(const Vector3& v) { return std::atan2(v.x, v.z) * mathf::kRad2Deg; }
float Flat(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }
}  // namespace

void MissionPilot::Start() {
  report_.moneyAtStart = kit.missions ? kit.missions->playerMoney() : 0;
  InputSystem::Get().MouseMove(pointer_);
}

// Lasts for this frame only: Update empties held_ before each decision, so a key stays down just
// as long as Decide keeps asking for it.
void MissionPilot::Hold(KeyCode key) { held_.push_back(key); }

// Presses and releases within one call. The 0.3 s pause is shared by all keys, and a tap that
// comes too early is dropped, not queued; callers simply ask again on later frames.
void MissionPilot::Tap(KeyCode key) {
  if (cooldown_ > 0.0f) return;
  InputSystem::Get().KeyDown(key);
  InputSystem::Get().KeyUp(key);
  cooldown_ = 0.3f;
}

void MissionPilot::Update() {
  cooldown_ -= Time::deltaTime();
  Observe();
  held_.clear();
  wantFire_ = false;
  // Without a character or a mission handler nothing is wanted, so the code below lets go of
  // whatever was still held.
  if (kit.character && kit.missions) Decide();
  InputSystem& input = InputSystem::Get();
  // Only differences are sent: with W and D held before and only W wanted now, D gets a KeyUp and
  // W gets no event.
  for (KeyCode k : wasHeld_) {
    if (std::find(held_.begin(), held_.end(), k) == held_.end()) input.KeyUp(k);
  }
  for (KeyCode k : held_) {
    if (std::find(wasHeld_.begin(), wasHeld_.end(), k) == wasHeld_.end()) input.KeyDown(k);
  }
  wasHeld_ = held_;
  if (wantFire_ != fireHeld_) {
    if (wantFire_) {
      input.MouseButtonDown(0);
    } else {
      input.MouseButtonUp(0);
    }
    fireHeld_ = wantFire_;
  }
  if (fireHeld_) ++report_.shotsFired;
}

// Counts state changes between two calls. A jump from inactive straight to done counts as both
// started and paid, while a return from done to inactive is not a failure.
void MissionPilot::Observe() {
  if (!kit.missions) return;
  for (const auto& ref : kit.missions->missionList) {
    GenericMission* m = ref.get();
    if (!m) continue;
    auto it = std::find_if(lastState_.begin(), lastState_.end(),
                           [m](const Seen& s) { return s.mission == m; });
    // The first sighting only records the state, so a mission already running by then is not
    // counted as started.
    if (it == lastState_.end()) {
      lastState_.push_back({m, m->state});
      continue;
    }
    const cState before = it->state;
    const std::string& name = m->gameObject()->name();
    if (before == cState::inactive && m->state != cState::inactive) {
      ++report_.missionsStarted;
      report_.events.push_back("started " + name);
    }
    if (before != cState::done && m->state == cState::done) {
      ++report_.missionsPaid;
      report_.events.push_back("paid " + name);
    }
    if (before != cState::inactive && before != cState::done && m->state == cState::inactive) {
      ++report_.missionsFailed;
      report_.events.push_back("failed " + name);
    }
    it->state = m->state;
  }
  report_.money = kit.missions->playerMoney();
}

// Converts the whole angle error into pixels at once: 10 degrees to the right become 50 pixels.
// The returned error is the one measured before this motion, so callers judge the view as it was
// at the start of the call.
float MissionPilot::LookAt(const Vector3& point, bool aim) {
  const Transform* eye = kit.mainCamera ? &kit.mainCamera->transform() : kit.character->transform();
  const Vector3 to = point - eye->position();
  const float yawError = mathf::DeltaAngle(Yaw(eye->forward()), Yaw(to));
  Vector2 move{yawError / kDegreesPerPixel, 0.0f};
  if (aim) {
    const float wantPitch = -std::atan2(to.y, std::hypot(to.x, to.z)) * mathf::kRad2Deg;
    // Folds the angle into -180..180, so 350 reads as -10. Pitch is negative when looking up: from
    // level, a target 10 degrees up gives wantPitch -10 and a motion of +50 pixels.
    const float pitch = mathf::DeltaAngle(0.0f, eye->eulerAngles().x);
    move.y = -(wantPitch - pitch) / kDegreesPerPixel;
  } else {
    const float pitch = mathf::DeltaAngle(0.0f, eye->eulerAngles().x);
    move.y = pitch / kDegreesPerPixel;  // back to level
  }
  // The input system is given the summed pointer position, not the step, so pointer_ must carry
  // over between frames.
  pointer_ += move;
  InputSystem::Get().MouseMove(pointer_);
  return yawError;
}

// Turns on the spot until the target is within 40 degrees, then walks while still turning. It has
// no stopping distance; the caller stops by not calling it.
void MissionPilot::WalkTo(const Vector3& point) {
  if (std::abs(LookAt(point + vec3::kUp * 1.6f, false)) < 40.0f) Hold(KeyCode::kW);
}

// Steers by keys, with a dead band of 3 degrees so that A and D do not alternate on a straight
// run. At an error of 10 degrees it holds D and W, at 90 only D. Decide checks that the car exists
// before calling.
void MissionPilot::DriveTo(const Vector3& point) {
  const Transform* car = kit.car->transform();
  const float error = mathf::DeltaAngle(Yaw(car->forward()), Yaw(point - car->position()));
  if (error > 3.0f) Hold(KeyCode::kD);
  if (error < -3.0f) Hold(KeyCode::kA);
  if (std::abs(error) < 60.0f) Hold(KeyCode::kW);
}

// Selects weapon 1 first and spends those frames on the switch alone. After that it aims every
// frame but fires only with the rifle selected and the yaw within 2 degrees; pitch is not tested.
void MissionPilot::ShootAt(const Vector3& point) {
  const bool rifleOut = kit.weapons && kit.weapons->selectedWeapon == 1 && kit.guns.size() > 1 &&
                        kit.guns[1];
  if (kit.weapons && kit.weapons->selectedWeapon != 1) {
    Tap(KeyCode::kAlpha1);
    return;
  }
  const float error = LookAt(point, true);
  if (rifleOut && std::abs(error) < 2.0f) wantFire_ = true;
}

// Chooses one action per frame from the current state and keeps no plan, so an interrupted step is
// picked up again by itself. A running mission that is not a drive, kill or cash mission gets no
// input beyond leaving the vehicle.
void MissionPilot::Decide() {
  FPCharacter& me = *kit.character;
  const Vector3 here = me.transform()->position();
  GenericMission* running = kit.missions->GetActualMissionWorking()
                                ? kit.missions->actualEnabledMission.get()
                                : nullptr;
  if (!running) {
    if (me.vehicle()) {
      Tap(KeyCode::kE);
      return;
    }
    // Takes the first enabled, inactive mission in list order, not the nearest. Inside its trigger
    // the pilot stands still and taps M until the state changes.
    for (const auto& ref : kit.missions->missionList) {
      GenericMission* m = ref.get();
      if (!m || !m->missionEnabled || m->state != cState::inactive) continue;
      if (m->weAreInsideMissionTriggerCounter > 0.0f) {
        Tap(KeyCode::kM);
      } else {
        WalkTo(m->transform()->position());
      }
      return;
    }
    LookAt(here + me.transform()->forward() * 10.0f + vec3::kUp * 1.6f, false);
    return;
  }
  if (auto* drive = dynamic_cast<Mission_DriveToPlace*>(running)) {
    // Returning without a wish releases the held keys.
    if (!kit.car || !drive->placeToGo) return;
    if (!me.vehicle()) {
      if (Flat(here, kit.car->transform()->position()) < 3.0f) {
        Tap(KeyCode::kE);
      } else {
        WalkTo(kit.car->transform()->position());
      }
    } else {
      DriveTo(drive->placeToGo->transform().position());
    }
    return;
  }
  if (me.vehicle()) {
    Tap(KeyCode::kE);
    return;
  }
  if (auto* kill = dynamic_cast<Mission_KillSomeone*>(running)) {
    // Nearest living, active enemy, chosen afresh each frame, so the pilot moves on as soon as one
    // dies. Beyond 25 m it walks closer before shooting.
    const MissionEnemy* best = nullptr;
    for (const auto& e : kill->enemyList) {
      if (!e || e->GetDead() || !e->gameObject()->activeInHierarchy()) continue;
      if (!best || Flat(here, e->transform()->position()) < Flat(here, best->transform()->position())) {
        best = e.get();
      }
    }
    if (!best) return;
    const Vector3 at = best->transform()->position();
    if (Flat(here, at) > 25.0f) {
      WalkTo(at);
    } else {
      ShootAt(at + vec3::kUp * 1.2f);
    }
    return;
  }
  if (dynamic_cast<Mission_GetCash*>(running)) {
    // Money lying around first, nearest first.
    const CatchableItem* money = nullptr;
    // Searches the whole scene instead of kit.placedPickups, so money that appears during play,
    // such as what a killed pedestrian drops, is found too.
    for (GameObject* go : Engine::Current().AllObjects()) {
      if (!go->activeInHierarchy()) continue;
      const auto* item = go->GetComponent<CatchableItem>();
      if (!item || item->itemType != ItemType::money) continue;
      if (!money || Flat(here, go->transform().position()) < Flat(here, money->transform()->position())) {
        money = item;
      }
    }
    if (money) {
      WalkTo(money->transform()->position());
      return;
    }
    // Pedestrians that belong to a mission are spared. When all the others are dead the pilot
    // waits for one to respawn.
    const Pedestrian* victim = nullptr;
    for (const auto& p : kit.pedestrians) {
      if (!p || p->GetDead() || p->partOfMission) continue;
      if (!victim || Flat(here, p->transform()->position()) < Flat(here, victim->transform()->position())) {
        victim = p.get();
      }
    }
    if (!victim) return;
    const Vector3 at = victim->transform()->position();
    if (Flat(here, at) > 20.0f) {
      WalkTo(at);
    } else {
      ShootAt(at + vec3::kUp * 1.2f);
    }
  }
}

}  // namespace sandbox
