// A player made of code for the mission kit: it looks at the world (markers, the car, money,
// enemies) and acts only through the keyboard and the mouse, as a person would. It walks into the
// offered marker and presses M, drives the car to the drive target, picks up money (shooting
// pedestrians for more when none lies around), shoots the listed enemies, and keeps count of
// what happened. Headless runs (`skydive sandbox`) and tests use it.
#pragma once

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/input/input.h"
#include "sandbox/mission.h"
#include "sandbox/mission_kit.h"

namespace sandbox {

class MissionPilot : public platform::Component {
 public:
  struct Report {
    int missionsStarted = 0;
    int missionsPaid = 0;
    int missionsFailed = 0;
    int moneyAtStart = 0;
    int money = 0;
    int shotsFired = 0;  // frames with the fire button held
    std::vector<std::string> events;  // "started Mission_GetCash", "paid ...", "failed ..."
  };

  MissionKit kit;  // what to play with (BuildMissionKit's result)

  const Report& report() const { return report_; }

 protected:
  void Start() override;
  void Update() override;

 private:
  void Observe();
  void Decide();
  // Turns the view towards `point` (yaw, and pitch when `aim`) through mouse motion; returns
  // the remaining yaw error in degrees.
  float LookAt(const platform::Vector3& point, bool aim);
  void WalkTo(const platform::Vector3& point);
  void DriveTo(const platform::Vector3& point);
  void ShootAt(const platform::Vector3& point);
  void Hold(platform::KeyCode key);
  void Tap(platform::KeyCode key);

  Report report_;
  struct Seen {
    platform::Ref<GenericMission> mission;
    cState state = cState::inactive;
  };
  std::vector<Seen> lastState_;
  std::vector<platform::KeyCode> held_;  // keys held this frame
  std::vector<platform::KeyCode> wasHeld_;
  bool fireHeld_ = false, wantFire_ = false;
  platform::Vector2 pointer_{640.0f, 360.0f};
  float cooldown_ = 0.0f;  // seconds before the next tap
};

}  // namespace sandbox
