// Traffic paths: chains of path points in the scene that become a smooth curve with a fixed
// number of vehicle slots. The slots borrow vehicles from pools shared by every path, move
// along the curve each physics step with a simple speed model and put their vehicle on the
// ground under them. Lengths along a curve are counted in curve samples.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/physics/nearest_ray.h"
#include "sandbox/spline.h"
#include "sandbox/traffic_clearance.h"

namespace sandbox {

class GenericTrafficVehicle;
class TrafficPathSpline;
class TrafficVehiclePath;
class TrafficVehicleHandler;

// Marker value of a ground height that has not been measured yet, in every axis.
inline constexpr float TOO_FAR_POSITION = 99999.0f;

// A point of a path; a scene object under its TrafficVehiclePath.
class TrafficVehiclePathPoint : public platform::Component {
 public:
  enum class cType { normal = 0, special = 1 };

  int index = 0;
  // Weight (>= 0) when a vehicle picks this point as its next one.
  int probability = 100;
  // Normal points form the path; special points are side branches.
  cType type = cType::normal;
  int trafficVehicleNumberPerPoint = 1;
  platform::Ref<TrafficVehiclePathPoint> LinkedNormalPathPoint;
  // The point beside this one on the opposite lane.
  platform::Ref<TrafficVehiclePathPoint> LinkedNormalPathPointReverse;
  std::vector<platform::Ref<TrafficVehiclePathPoint>> LinkedSpecialTrafficVehiclePathPointList;
  // The next point, then the live branch targets; built when the point is created.
  std::vector<platform::Ref<TrafficVehiclePathPoint>> LinkedTotalTrafficVehiclePathPointList;
  int totalProbability = 0;
  bool isEmpty = true;
  // Seconds after creation before moving the point rebuilds its path.
  float timeBeforeAllowChanges = 2.0f;
  platform::Vector3 basePosition{0.0f};
  platform::Ref<TrafficVehiclePath> linkedPath;

  // Weighted choice among the total list; nullptr when it is empty.
  TrafficVehiclePathPoint* GetRandomPathPoint();
  // The choice for a drawn number r in 0..totalProbability-1: the first point whose running
  // weight sum exceeds r (the first point when none does).
  TrafficVehiclePathPoint* PickPathPoint(int r) const;
  // Rebuilds the total list and its weight sum from the links.
  void BuildTotalList();

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;

 private:
  bool registered_ = false;
  // The versions of the transforms from this point up to the root when basePosition was last
  // compared: a hundred points ask for their world position every frame, and almost never move.
  uint64_t chainVersion_ = 0;
};

// One pool of vehicles built from one template, shared by every path that uses the template.
struct GenericTrafficVehiclePool {
  static int GENERIC_TRAFFIC_VEHICLE_POOL_INDEX;
  platform::Prefab vehicleTemplate;
  std::vector<platform::Ref<GenericTrafficVehicle>> GenericTrafficVehicleList;
  std::vector<platform::Ref<TrafficVehiclePath>> linkedTrafficVehiclePath;
  platform::Ref<platform::GameObject> container;

  bool ServesPath(const TrafficVehiclePath* path) const;
};

// A path: the parent object of its points. Starts (pools, curve, slots) when first enabled.
class TrafficVehiclePath : public platform::Component {
 public:
  // Paths started since the last path was destroyed.
  static int PATH_INDEX;
  // Every vehicle pool of the scene, shared by all paths.
  static std::vector<std::shared_ptr<GenericTrafficVehiclePool>> GenericTrafficVehiclePoolList;
  // Forgets the pools, their numbering and the path count (a path's destruction does this
  // too).
  static void ResetShared();

  // Vehicle slots on the path, >= 0.
  int32_t pathVehicledensity = 4;
  bool closedPath = true;
  float CarsSpeedMultiplier = 1.0f;
  bool recalculatePathPivotUsingChildPoints = true;
  // Ground snapping accepts only TrafficRoad surfaces.
  bool useTrafficRoadComponent = false;
  // Builds the curve from evenly spaced step points along the route.
  bool useStepSplinePoints = false;
  int subStepPointsNumber = 40;
  // Sample density factor of the curve (> 0).
  float splinePrecission = 1.0f;
  bool showDebugStepPoints = false;
  bool bidirectional = false;
  // The kinds of vehicles on this path.
  std::vector<platform::Prefab> vehicleTemplates;
  std::vector<platform::Ref<TrafficVehiclePathPoint>> NormalTrafficVehiclePathPointList;
  std::vector<platform::Ref<TrafficVehiclePathPoint>> SpecialTrafficVehiclePathPointList;
  platform::Ref<sandbox::TrafficPathSpline> TrafficPathSpline;

  // Rebuilds the curve from the normal points (the slots are made on the first build only).
  void CreatePathSpline(bool firstTime);
  // A switched-off vehicle of a pool that serves this path, searched in a shuffled pool
  // order; nullptr when none is free.
  GenericTrafficVehicle* GetFreeGenericTrafficVehiclePool();

 protected:
  void OnEnable() override;
  void OnDestroy() override;

 private:
  void StartPath();
  void CreatePool(const platform::Prefab& vehicleTemplate);
  bool started_ = false;
};

// The curve and the vehicle slots of one path; added to the path object when it starts.
class TrafficPathSpline : public platform::Component {
 public:
  // One vehicle slot (the per-slot lists of the curve, kept together).
  struct Slot {
    float lengthList = 0.0f;           // position along the curve, samples
    float speedList = 0.0f;            // samples per second
    float speedListMultiplier = 0.0f;  // 0..1
    platform::Vector3 positionList{0.0f};
    platform::Ref<platform::GameObject> positionListTransform;  // the slot's marker
    float positionListLastY = TOO_FAR_POSITION;
    platform::Vector3 positionListLastTerrainNormal{0.0f, 0.0f, 1.0f};
    float updateTimerList = 0.0f;
    float rayCastingTimerList = 0.0f;
    float firstTImeHereCounterList = 1.0f;
    platform::Ref<GenericTrafficVehicle> linkedGenericTrafficVehicleList;
  };

  std::unique_ptr<GenericSplineFunction> movementSpline;
  float splineExtraSpeed = 0.025f;
  // Metres of lane ahead of and behind a vehicle's spot that hold no other vehicle's body
  // before a vehicle is put there, and the half width (metres) of that stretch.
  float placementClearance = 6.0f;
  float placementHalfWidth = 1.3f;
  // Metres (along the curve) an empty slot keeps from the next slot ahead of it; it drives on like a car of
  // the path's slowest kind and stops at once when it gets that close.
  float emptySlotGap = 12.0f;
  bool smoothRoute = true;
  bool debugEnabled = false;
  // Route cache of the step-point mode: positions (first repeated at the end), cumulative
  // straight distances, total length in metres.
  int numPoints = 0;
  std::vector<platform::Vector3> points;
  std::vector<float> distances;
  float Length = 0.0f;

  // Builds the curve from `pathPoints` (the path's normal points); the first build also
  // creates `density` slots. Ends with 20 forced slot updates.
  void Create(bool firstTime, int density,
              const std::vector<platform::Ref<TrafficVehiclePathPoint>>& pathPoints);
  // One update of every slot; `force` ignores distances and timers.
  void UpdateSlots(bool force);
  // Uniform Catmull-Rom position on the route cache at `distance` metres (wrapping).
  platform::Vector3 GetRoutePosition(float distance) const;
  // The same position on the straight segments between the route's points.
  platform::Vector3 GetStraightRoutePosition(float distance) const;

  std::vector<Slot>& slots() { return slots_; }
  const std::vector<Slot>& slots() const { return slots_; }
  // Curve length (samples) of the sample nearest `position`; `metres` receives its distance.
  float NearestLength(const platform::Vector3& position, float* metres) const;
  // Moves the slot holding `vehicle` to the curve sample nearest `position` (a car coming
  // back from its physics body takes up the path where it is). False when no slot holds it.
  bool ReseatVehicle(const GenericTrafficVehicle& vehicle, const platform::Vector3& position);
  // Lets go of `vehicle`; its slot goes on empty. False when no slot holds it.
  bool ReleaseVehicle(const GenericTrafficVehicle& vehicle);
  // Whether the stretch of lane around curve length `length` (samples) holds no body of a
  // switched-on vehicle other than `except`.
  bool IsLaneFreeAt(float length, const GenericTrafficVehicle* except = nullptr) const;
  // The box a vehicle put at curve length `length` must find free: the lane's width and
  // placementClearance ahead and behind, from the road under the curve up to roof height.
  OrientedBox PlacementBox(float length) const;
  // Unit direction of travel at curve length `length` (the path's forward without a curve).
  platform::Vector3 CurveDirection(float length) const;
  const std::vector<platform::Ref<platform::GameObject>>& stepPointMarkers() const {
    return stepMarkers_;
  }

 protected:
  void FixedUpdate() override;

 private:
  void BuildRouteCache(const std::vector<platform::Vector3>& ordered);
  // `handler` is the scene's traffic handler and `path` this object's path (or nullptr),
  // looked up once for all slots of a step.
  void UpdateSlot(Slot& slot, bool force, float dt, TrafficVehicleHandler& handler,
                  TrafficVehiclePath* path);
  void MoveEmptySlot(Slot& slot, float dt);
  // The slot next ahead of `slot` along the curve; nullptr when it is alone.
  const Slot* SlotAhead(const Slot& slot) const;
  float EmptySlotMaxSpeed();
  void PlaceOnGround(Slot& slot, GenericTrafficVehicle& vehicle, bool force, float d, float dt,
                     TrafficVehicleHandler& handler, TrafficVehiclePath* path);
  std::vector<platform::Vector3> OrderedPositions(
      const std::vector<platform::Ref<TrafficVehiclePathPoint>>& pathPoints) const;

  std::vector<Slot> slots_;
  bool slotsMade_ = false;
  float emptySlotMaxSpeed_ = 0.0f;
  float metresPerSample_ = 0.0f;
  std::vector<platform::Ref<platform::GameObject>> stepMarkers_;
  // The ground rays' answers over bare road: cars come round to the same curve samples lap
  // after lap. Kept for one road rule (the path's useTrafficRoadComponent).
  platform::SceneryRayCache groundRays_;
  bool groundRaysRoadsOnly_ = false;
};

// The container object `name` at the scene root, made when missing.
platform::GameObject* FindOrCreateContainer(const std::string& name,
                                            platform::Transform* parent = nullptr);

}  // namespace sandbox
