// The four kinds of mission.
#pragma once

#include <string>
#include <vector>

#include "sandbox/mission.h"

namespace sandbox {

class MissionEnemy;
class Pedestrian;

// Drive to a place in an allowed kind of vehicle; finishes within 4 units (x and z) of it.
class Mission_DriveToPlace : public GenericMission {
 public:
  enum class cOwnState { driving = 0, finishing = 1 };
  platform::Ref<platform::GameObject> placeToGo;  // the target, shown while driving right
  bool weCanUseACar = true, weCanUseABike = false, weCanUseAPlane = false,
       weCanUseAnHelicopter = false;
  float counterDriving = 0.0f;  // seconds spent in a vehicle that is not allowed
  float counterBeforeRealFinish = 0.0f;
  cOwnState ownState = cOwnState::driving;

 protected:
  void Reset() override;
  void DoWorkingThings() override;

 private:
  void ShowTarget(bool on);
};

// Earn cashTarget more money than at the start.
class Mission_GetCash : public GenericMission {
 public:
  enum class cOwnState { saveActualCash = 0, takingMoreCash = 1, finishing = 2 };
  int cashTarget = 2500;
  int actualCash = 0;            // money when the mission started
  float totalCashTarget = 0.0f;  // money to reach
  float timeBeforeTakingMoreCash = 0.0f;  // seconds before the counting starts
  cOwnState ownState = cOwnState::saveActualCash;

 protected:
  void Reset() override;
  void DoWorkingThings() override;
};

// Kill every listed enemy without killing a listed bystander.
class Mission_KillSomeone : public GenericMission {
 public:
  enum class cOwnState { putEnemies = 0, lookForEnabledEnemies = 1, finishing = 2 };
  std::vector<platform::Ref<MissionEnemy>> enemyList;
  std::vector<platform::Ref<Pedestrian>> crowdList;
  std::string informationTextForOneEnemy = "1 ENEMY STILL ALIVE!";
  std::string informationTextForMultipleEnemy = " ENEMIES STILL ALIVE!";
  std::vector<platform::Vector3> enemyStartPositions, crowdStartPositions;
  float counterBeforeRealFinish = 4.0f;
  cOwnState ownState = cOwnState::putEnemies;

 protected:
  void LoadGenericSpecifics() override;
  void Reset() override;
  void DoWorkingThings() override;
};

// A story step: pays nothing, shows and sounds nothing, finishes on its first working frame.
class Mission_Story : public GenericMission {
 public:
  Mission_Story() {
    missionPayment = 0;
    startingTextOn = startingSoundOn = endingTextOn = endingSoundOn = false;
  }

 protected:
  void DoWorkingThings() override { Finish(); }
};

}  // namespace sandbox
