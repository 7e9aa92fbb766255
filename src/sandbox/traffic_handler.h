// The scene's traffic handler (one per scene): the settings every path and vehicle reads, the
// list of all path points, the camera that distances are measured from, and the batched
// distance management of the registered kit objects.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/core.h"
#include "platform/render/camera.h"

namespace sandbox {

class GenericObjectBase;
class GenericTrafficVehicle;
class TrafficVehiclePathPoint;

// Counters of what the traffic did, for summaries and diagnosis.
struct TrafficStats {
  int64_t madeReal = 0;        // impostors that became their physics car
  int64_t madeImpostor = 0;    // physics cars that went back to their impostor
  int64_t madeLoose = 0;       // impostors that became loose bodies
  int64_t redLightStops = 0;   // times a moving car was stopped by a light that read red
  int64_t obstacleStops = 0;   // times a moving car was stopped by a car or obstacle ahead
  int64_t looseReturned = 0;   // loose bodies that lay at rest and went back to their pools
  int64_t lightPhaseChanges = 0;
  double metresTravelled = 0;  // by the slots that carried a vehicle
  // Frames in which the bodies of two switched-on vehicles overlapped (by more than a resting
  // contact).
  int64_t overlapFrames = 0;
  // The longest time (seconds) any switched-on vehicle stood within half a metre of one spot,
  // time held by a light that reads red left out.
  double longestWait = 0;
};

class TrafficVehicleHandler : public platform::Component {
 public:
  static platform::Ref<TrafficVehicleHandler> Instance;

  // Instances created per vehicle template; the pools are shared by all paths.
  int maxPool = 9;
  float GlobalCarsSpeedMultiplier = 1.0f;
  // Seconds between placements of a slot: x near the camera, y beyond
  // workingDistancePercetangeToApplyRange percent of the vehicle's working distance.
  platform::Vector2 timeRangeBetweenUpdates{0.0f, 0.02f};
  float workingDistancePercetangeToApplyRange = 75.0f;
  bool setToTerrainPosition = true;
  bool setToTerrainNormals = true;
  float timeRangeBetweenRayCasting = 0.02f;  // seconds
  float normalFacingSpeed = 9.0f;            // turn rate factor towards the ground normal
  bool useGlobalSuperBrake = false;
  float globalMaxDistanceBeforeEnableSuperBrake = 9.0f;  // metres
  // Metres from the camera within which a slot holds a vehicle.
  float workingDistance = 100000.0f;
  // Working distance of distance-managed traffic objects (metres).
  float carsWorkingDistance = 400.0f;
  bool forceCarsWorkingDistance = true;
  // Registered objects handled per frame after the first one.
  int jumpForGenericObjectCounter = 10;
  std::vector<platform::Ref<TrafficVehiclePathPoint>> TrafficVehiclePathPointList;

  TrafficStats stats;

  // The camera distances are measured from: the registered one while it lives, else the
  // scene's main camera at the time of the call; nullptr when there is none.
  platform::Camera* ActiveCamera() const;
  // Registers the camera that should take precedence over the main camera (a vehicle's
  // camera, a cut scene); nullptr goes back to the main camera.
  void RegisterCamera(platform::Camera* camera) { registeredCamera_ = camera; }

  void RegisterGenericObject(GenericObjectBase* object);
  // Every traffic vehicle that was ever switched on in the scene (pooled or not); the
  // clearance checks look at the ones switched on now.
  void RegisterVehicle(GenericTrafficVehicle* vehicle);
  const std::vector<platform::Ref<GenericTrafficVehicle>>& vehicles() const { return vehicles_; }
  size_t genericObjectCount() const { return genericObjects_.size(); }
  // Handles every registered object now (the first frame does this by itself).
  void HandleAllObjects();
  // Index of the batch the next frame handles.
  int batchIndex() const { return batch_; }
  // Looks at every switched-on vehicle after `dt` seconds of a frame: counts the frame when
  // two bodies overlap and updates how long each vehicle has stood (run in LateUpdate).
  void WatchVehicles(float dt);

 protected:
  void Awake() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  std::vector<platform::Ref<GenericObjectBase>> genericObjects_;
  std::vector<platform::Ref<GenericTrafficVehicle>> vehicles_;
  platform::Ref<platform::Camera> registeredCamera_;
  int batch_ = 0;
  bool firstFrameDone_ = false;
};

}  // namespace sandbox
