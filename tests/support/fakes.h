// Stand-ins for the parts of a level that a test does not build: a ground bot, the ground player
// and the helicopter. Each does only what the level controller asks of it and records it.
#pragma once

#include <string>
#include <vector>

#include "battle/links.h"
#include "battle/uicontrol.h"
#include "platform/physics/physics.h"

namespace testing_support {

// A ground bot that only does what the kill accounting asks of it; it joins the running level
// controller's agents when it starts.
class FakeBot : public platform::Component, public battle::BotLink {
 public:
  bool aiTeam = true;
  bool dead = false;
  int deathHandled = 0;
  int frozen = 0;
  int resumed = 0;
  std::vector<platform::Ref<platform::Rigidbody>> ragdoll;  // body parts the death handling frees
  bool CheckIsAIteam() const override { return aiTeam; }
  bool Isdead() const override { return dead; }
  void Deathhandling() override {
    ++deathHandled;
    for (auto& part : ragdoll) {
      if (part) part->SetIsKinematic(false);
    }
    if (battle::UIcontrol::Obj) battle::UIcontrol::Obj->RemoveAgent(this);
  }
  void FinishDeath() override { dead = true; }
  void Disableallcomponents() override { ++frozen; }
  void Enableallcomponents() override { ++resumed; }

 protected:
  void Start() override {
    if (battle::UIcontrol::Obj) battle::UIcontrol::Obj->AddAgent(this, this);
  }
};

// The ground player as the level controller and the bots see it; it publishes itself when
// created.
class FakePlayer : public platform::Component, public battle::GroundPlayerLink {
 public:
  int grenadesets = 0;
  std::vector<std::string> triggers;
  battle::BotLink* finalVictim = nullptr;
  bool dead = false;
  bool shootingStopped = false;
  float hitpoints = 100;
  bool throwing = false;  // a throw under way refuses the next one
  bool EnableGrenadeset() override {
    if (throwing) return false;
    ++grenadesets;
    return true;
  }
  void EnableLauncher() override {}
  void DisableLauncher() override {}
  void Enablefinalbulletnow(battle::BotLink& victim) override { finalVictim = &victim; }
  bool IsDead() const override { return dead; }
  void SetIsDead(bool d) override { dead = d; }
  void SetHitpoints(float h) override { hitpoints = h; }
  void SetCameraTrigger(const char* t) override { triggers.emplace_back(t); }
  void SetShootingStopped(bool stopped) override { shootingStopped = stopped; }

 protected:
  void Awake() override { battle::Published<battle::GroundPlayerLink>::Set(this, this); }
};

// The helicopter: counts the waves of bots it is asked to bring; it publishes itself when
// created.
class FakeChopper : public platform::Component, public battle::HelicopterLink {
 public:
  int waves = 0;
  void ResetChopperForMorePlayers() override { ++waves; }

 protected:
  void Awake() override { battle::Published<battle::HelicopterLink>::Set(this, this); }
};

}  // namespace testing_support
