// Missions: markers standing in the world. Stepping into an offered marker shows its text;
// releasing "MissionStartingButton" (or M) there starts it. A mission runs its own task, then
// shows "Well done", pays, marks itself done in the mission file, saves both files and may start
// a linked mission. The payment and the done mark are saved together (PayMission); when the
// mission file cannot keep the completion the mission is not paid and fails instead, so it can
// be played again. The handler offers at most maxMissionsAtTheSameTime missions that are still
// to do, and only while none is running.
//
// The mission's marker is its own object: the handler switches it off while the mission is not
// offered, so a hidden marker neither reacts to the character nor runs.
#pragma once

#include <string>
#include <vector>

#include "platform/core/core.h"

namespace platform {
class Renderer;
}

namespace sandbox {

class MapIndicator;

enum class cState { inactive = 0, initialising = 1, working = 2, finishing = 3, paying = 4, done = 5 };

class GenericMission : public platform::Component {
 public:
  int index = -1;  // place in the mission file (line index + 1); -1 leaves the mission out
  std::string missionText = "UNDEFINED";  // shown while standing in the marker
  int missionPayment = 500;             // money paid on success
  bool missionEnabled = false;          // offered by the handler
  bool showAdsOnEnd = false;            // a rewarded video after paying
  bool startingTextOn = true, startingSoundOn = true, endingTextOn = true, endingSoundOn = true;
  platform::Ref<GenericMission> linkedMission;  // started (forced) once this one has paid
  bool cantBeStarted = true;            // when set, standing in the marker shows missionText
  cState state = cState::inactive;
  float counterFinishingAndPaying = 2.0f;  // seconds before the end text and before paying
  float weAreInsideMissionTriggerCounter = 0.0f;  // > 0 while the character stood inside lately
  std::string markerTexture = "MissionMarker";  // the marker's picture, also its map icon
  platform::Ref<MapIndicator> mapIndicator;

  // Starts the mission when it is still to do, inactive, a handler exists and no other mission
  // runs (or `force`).
  void InitialiseMissionWhenItsPossible(bool force);
  void Finish();
  void Fail();
  // Still to do according to the mission file.
  bool GetToDoMission() const;
  // Between starting and done.
  bool GetActualMissionWorking() const;
  bool VisibleInMap() const;
  // The marker's current opacity, 0..1.
  float markerFade() const { return fade_; }

  void OnTriggerStay(platform::Collider& other) override;

 protected:
  // Kinds override these: once when first enabled (generic, then per instance), and each start.
  virtual void LoadGenericSpecifics() {}
  virtual void LoadSpecifics() {}
  virtual void Reset() {}
  // Every frame while working.
  virtual void DoWorkingThings() {}

  void OnEnable() override;
  void Update() override;

 private:
  void FirstEnable();
  void RunStateMachine(float dt);
  bool loaded_ = false;
  float fade_ = 0.0f;
};

class MissionHandler : public platform::Component {
 public:
  static platform::Ref<MissionHandler> instance;

  std::vector<platform::Ref<GenericMission>> missionList;  // sorted by index
  int maxMissionsAtTheSameTime = 1;
  platform::Ref<GenericMission> actualEnabledMission;
  std::string genericEnemiesIndicator = "EnemyIcon";  // map icon of mission enemies

  // Adds to the savegame's money in memory (saved with the next paid mission).
  void IncreasePlayerMoney(int amount);
  // Collects the scene's missions again and forgets the enabled one.
  void Reset();
  void SetActualEnabledMission(GenericMission* mission) { actualEnabledMission = mission; }
  // True while the enabled mission is between starting and done.
  bool GetActualMissionWorking() const;
  int playerMoney() const;

  // Sound hooks; the sandbox has no mission sounds.
  void PlayMissionStartedSound() {}
  void PlayMissionCompletedSound() {}
  void PlayGetMoneySoundSound() {}

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;
};

}  // namespace sandbox
