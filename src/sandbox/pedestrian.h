// The sandbox's people: pedestrians that walk a loop of points and drop money when killed, and
// the enemies a mission lists. Both take the gun set's hits, die at 0 health and come back with
// Resurrect. Only what the missions read: the dead flag and Resurrect.
#pragma once

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "weapons/gun_controller.h"

namespace sandbox {

// Health, death and resurrection shared by pedestrians and enemies.
class SandboxPerson : public platform::Component, public weapons::GunTarget {
 public:
  float maxHealth = 30.0f;
  float health = 30.0f;
  bool dead = false;

  bool GetDead() const { return dead; }
  // Back on its feet with full health. `reason` says who asked (for the log).
  void Resurrect(const std::string& reason);
  void TakeGunHit(float damage, const platform::Vector3& point) override;

 protected:
  virtual void OnDeath() {}
};

class Pedestrian : public SandboxPerson {
 public:
  std::vector<platform::Vector3> walkPoints;  // walked in order, looping; none: stands still
  float walkSpeed = 1.4f;       // metres per second
  float respawnSeconds = 10.0f;  // a killed pedestrian outside a mission stands up again; 0 never
  bool partOfMission = false;    // set by a mission that lists it: it does not come back by itself

 protected:
  void Update() override;
  void OnDeath() override;

 private:
  void Respawn();
  size_t nextPoint_ = 0;
};

class MissionEnemy : public SandboxPerson {
 public:
  MissionEnemy() { maxHealth = health = 50.0f; }

 protected:
  void Update() override;
};

}  // namespace sandbox
