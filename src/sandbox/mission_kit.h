// One call that places the sandbox's mission kit in the scene being built: the first-person
// character with its camera (tagged "MainCamera": the scene's main camera) and the gun set under
// it (unarmed, an assault rifle with a grenade-launcher mode, a shotgun; crosshair and grenade
// counter), the HUD with the mission texts and the money, the mission handler with one mission of
// each kind, pedestrians, money pickups, breakable crates and a car to drive.
//
// The scene provides the ground (solid colliders under the given spots) and light. Positions are
// world metres; y is the ground height at the spot.
#pragma once

#include <vector>

#include "platform/core/core.h"

namespace weapons {
class Crosshair;
class DestructibleObject;
class Gun_Controller;
class GrenadeSlot;
class WeaponSelection;
}  // namespace weapons

namespace sandbox {

class CatchableItem;
class CatchableItemsHandler;
class DrivableVehicle;
class FPCharacter;
class MainHUD;
class MissionEnemy;
class MissionHandler;
class Mission_DriveToPlace;
class Mission_GetCash;
class Mission_KillSomeone;
class Mission_Story;
class Pedestrian;

struct MissionSite {
  platform::Vector3 playerStart{0.0f, 0.0f, 0.0f};
  float playerYaw = 0.0f;  // degrees about the vertical axis; 0 looks along +z
  platform::Vector3 carSpot{5.0f, 0.0f, 0.0f};  // the car the drive mission needs
  // Mission markers and what the missions use.
  platform::Vector3 driveMarker{0.0f, 0.0f, 6.0f};
  platform::Vector3 driveTarget{0.0f, 0.0f, 60.0f};
  platform::Vector3 cashMarker{-6.0f, 0.0f, 6.0f};
  int cashTarget = 1000;  // money the earning mission asks for
  platform::Vector3 killMarker{6.0f, 0.0f, 6.0f};
  std::vector<platform::Vector3> enemySpots{{12.0f, 0.0f, 20.0f}, {16.0f, 0.0f, 22.0f}};
  std::vector<platform::Vector3> bystanderSpots{{20.0f, 0.0f, 12.0f}};
  platform::Vector3 storyMarker{0.0f, 0.0f, -6.0f};
  // Line index of the first mission in the mission file; the four use it and the next three.
  int firstMissionIndex = 0;
  // Money lying around, pedestrians walking a 6 m square from their spot, breakable crates.
  std::vector<platform::Vector3> pickupSpots{{-3.0f, 0.0f, 3.0f}, {-4.0f, 0.0f, 3.0f},
                                             {-5.0f, 0.0f, 3.0f}, {-6.0f, 0.0f, 3.0f},
                                             {-7.0f, 0.0f, 3.0f}, {-8.0f, 0.0f, 3.0f},
                                             {-9.0f, 0.0f, 3.0f}, {-10.0f, 0.0f, 3.0f}};
  std::vector<platform::Vector3> pedestrianSpots{{-12.0f, 0.0f, -12.0f}, {12.0f, 0.0f, -12.0f}};
  std::vector<platform::Vector3> crateSpots{{0.0f, 0.0f, 15.0f}, {-3.0f, 0.0f, 15.0f}};
  int grenades = 3;  // in the grenade counter at start
};

// Handles to what the kit made, for scene code, the scripted player and tests.
struct MissionKit {
  platform::Ref<FPCharacter> character;
  platform::Ref<platform::GameObject> mainCamera;
  platform::Ref<weapons::WeaponSelection> weapons;
  std::vector<platform::Ref<weapons::Gun_Controller>> guns;  // unarmed, rifle, shotgun
  platform::Ref<weapons::Crosshair> crosshair;
  platform::Ref<weapons::GrenadeSlot> grenadeSlot;
  platform::Ref<MainHUD> hud;
  platform::Ref<MissionHandler> missions;
  platform::Ref<Mission_DriveToPlace> drive;
  platform::Ref<Mission_GetCash> cash;
  platform::Ref<Mission_KillSomeone> kill;
  platform::Ref<Mission_Story> story;
  platform::Ref<DrivableVehicle> car;
  platform::Ref<CatchableItemsHandler> pickups;
  std::vector<platform::Ref<CatchableItem>> placedPickups;
  std::vector<platform::Ref<MissionEnemy>> enemies;
  std::vector<platform::Ref<Pedestrian>> bystanders, pedestrians;
  std::vector<platform::Ref<weapons::DestructibleObject>> crates;
};

// Builds the kit in the active scene. Lifecycle calls wait until the kit is complete (and until
// an enclosing scene build closes).
MissionKit BuildMissionKit(const MissionSite& site);

}  // namespace sandbox
