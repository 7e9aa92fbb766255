// The spline a traffic path builds from its points: the route curve, the moving slots that
// carry vehicles along it, and placing vehicles on the ground beneath them.
#include "sandbox/traffic_path.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "platform/physics/nearest_ray.h"
#include "platform/physics/physics.h"
#include "platform/render/render_state.h"
#include "sandbox/traffic_handler.h"
#include "sandbox/traffic_vehicle.h"
#include "sandbox/zones.h"

namespace sandbox {

using platform::GameObject;
using platform::Ref;
using platform::Transform;
using platform::Vector3;
namespace log = platform::log;

// ---- curve and slots ----

std::vector<Vector3> TrafficPathSpline::OrderedPositions(
    const std::vector<Ref<TrafficVehiclePathPoint>>& list) const {
  // Works in two passes: first it picks a starting point from the list, then it follows
  // LinkedNormalPathPoint from there. The list order decides only the start; the order of the
  // curve comes from the links, so a listed point that the chain does not reach is left out.
  const std::string& pathName = gameObject()->name();
  const size_t n = list.size();
  size_t start = 0;
  // Starts below zero so that the first entry is taken even when its distance is 0; later entries
  // must be strictly longer, so a tie keeps the earliest index.
  float best = -1.0f;
  for (size_t i = 0; i < n; ++i) {
    const TrafficVehiclePathPoint* a = list[i].get();
    // The modulo pairs the last point with the first. A list of one point is compared with itself.
    const TrafficVehiclePathPoint* b = list[(i + 1) % n].get();
    float d = 0.0f;
    if (!a || !b) {
      log::Warning("NULL trafficVehiclePathPointList {}", a ? (i + 1) % n : i);
    } else if (!a->LinkedNormalPathPointReverse || !b->LinkedNormalPathPointReverse) {
      log::Warning("{} has some problem with the LinkedNormalPathPointReverse {} for {}", pathName,
                   i + 1 < n ? "A" : "B", i);
    } else {
      // Measures the gap between the two partner points on the opposite lane, not between the
      // points themselves. The route starts at the point where that gap is longest; a pair with a
      // missing link counts as 0.
      d = platform::Distance(a->LinkedNormalPathPointReverse->transform()->position(),
                             b->LinkedNormalPathPointReverse->transform()->position());
    }
    if (d > best) {
      best = d;
      start = i;
    }
  }
  std::vector<Vector3> ordered;
  if (n == 0 || !list[start]) return ordered;
  // Walk the links from the start; a chain that never returns to it ends at the first repeat.
  std::unordered_set<const TrafficVehiclePathPoint*> seen;
  const TrafficVehiclePathPoint* first = list[start].get();
  const TrafficVehiclePathPoint* p = first;
  while (p) {
    // Ending only on a return to the start would never finish for a chain such as A, B, C, B: it
    // circles between B and C. The set stops it at the second B, and A, B, C are kept.
    if (!seen.insert(p).second) {
      log::Warning("{}: the chain of LinkedNormalPathPoint returns to {} without reaching its "
                   "start; the curve ends there",
                   pathName, p->gameObject()->name());
      break;
    }
    // Tested before the point is added, so the returned list never holds more than MAX_KEYPOINTS
    // positions.
    if (static_cast<int>(ordered.size()) >= GenericSplineFunction::MAX_KEYPOINTS) {
      log::Warning("{}: the chain of points is longer than {}; the rest is left out", pathName,
                   GenericSplineFunction::MAX_KEYPOINTS);
      break;
    }
    ordered.push_back(p->transform()->position());
    if (!p->LinkedNormalPathPoint) {
      log::Warning("{} has some problem with the LinkedNormalPathPoint A for {}", pathName,
                   p->gameObject()->name());
      break;
    }
    p = p->LinkedNormalPathPoint.get();
    // The start is not added a second time; callers that want a closed curve add it themselves.
    if (p == first) break;
  }
  return ordered;
}

// Prepares the lookup tables of the two route position methods. For corners (0,0), (3,0) and (3,4)
// the points become four with the first repeated, distances are 0, 3, 7, 12 and Length is 12. The
// closing leg is counted whatever closedPath says.
void TrafficPathSpline::BuildRouteCache(const std::vector<Vector3>& ordered) {
  points = ordered;
  if (!ordered.empty()) points.push_back(ordered.front());
  numPoints = static_cast<int>(points.size());
  distances.assign(points.size(), 0.0f);
  for (size_t i = 1; i < points.size(); ++i) {
    distances[i] = distances[i - 1] + platform::Distance(points[i - 1], points[i]);
  }
  Length = distances.empty() ? 0.0f : distances.back();
}

// Finds the segment that contains the distance, then blends its two ends with one neighbour on
// each side. With distances 0, 3, 7, 12 a distance of 5 gives i = 2 and t = (5 - 3) / 4 = 0.5. A
// route with no length returns its first point, or the origin when it has none.
Vector3 TrafficPathSpline::GetRoutePosition(float distance) const {
  if (numPoints < 2 || Length <= 0.0f) return points.empty() ? Vector3(0.0f) : points.front();
  distance = platform::mathf::Repeat(distance, Length);
  int i = 1;
  while (i < numPoints - 1 && distances[i] < distance) ++i;
  // Segment from point i-1 to point i; the route's ends wrap (its last point is its first).
  const int last = numPoints - 1;  // index of the repeated first point
  // The remainder of a negative number is negative in C++, hence the added `last`. With three
  // distinct points, index -1 becomes 2 (the last one) and index 3 becomes 0.
  auto at = [&](int k) { return points[static_cast<size_t>(((k % last) + last) % last)]; };
  const Vector3 p0 = at(i - 2), p1 = at(i - 1), p2 = at(i), p3 = at(i + 1);
  const float span = distances[i] - distances[i - 1];
  // Two points on one spot give a segment of zero length; t is then 0 instead of a division by
  // zero.
  const float t = span > 0.0f ? (distance - distances[i - 1]) / span : 0.0f;
  const float t2 = t * t, t3 = t2 * t;
  return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

// Uses the same segment search as GetRoutePosition but blends only the two ends, so the result
// cuts corners straight and cannot swing outside the segment.
Vector3 TrafficPathSpline::GetStraightRoutePosition(float distance) const {
  if (numPoints < 2 || Length <= 0.0f) return points.empty() ? Vector3(0.0f) : points.front();
  distance = platform::mathf::Repeat(distance, Length);
  int i = 1;
  while (i < numPoints - 1 && distances[i] < distance) ++i;
  const float span = distances[i] - distances[i - 1];
  const float t = span > 0.0f ? (distance - distances[i - 1]) / span : 0.0f;
  return platform::Lerp(points[static_cast<size_t>(i - 1)], points[static_cast<size_t>(i)], t);
}

// Orders the points, refills the curve, measures its sample spacing, makes the slots once and then
// runs the forced updates. The order matters: slots are spread by the curve's total length, and
// the updates need both the curve and the slots.
void TrafficPathSpline::Create(bool firstTime, int density,
                               const std::vector<Ref<TrafficVehiclePathPoint>>& pathPoints) {
  TrafficVehiclePath* path = GetComponent<TrafficVehiclePath>();
  const std::string& pathName = gameObject()->name();
  const std::vector<Vector3> ordered = OrderedPositions(pathPoints);
  const bool closed = path ? path->closedPath : true;
  if (!movementSpline) {
    // The curve object is made once and only cleared on later builds, so a changed
    // splinePrecission has no effect after the first. Up to 100 points the base is 100, beyond
    // that the number of points: 250 points at precision 0.5 give 125. The result is at least 2.
    const float precision = path && path->splinePrecission > 0.0f ? path->splinePrecission : 1.0f;
    const int perSegment =
        pathPoints.size() <= 100 ? 100 : static_cast<int>(pathPoints.size());
    movementSpline = std::make_unique<GenericSplineFunction>(
        std::max(2, static_cast<int>(precision * static_cast<float>(perSegment))));
  }
  movementSpline->Clear();
  if (ordered.size() < 2) {
    log::Warning("{}: a path needs at least two linked points to make a curve; it has {}",
                 pathName, ordered.size());
  }
  if (!path || !path->useStepSplinePoints) {
    splineExtraSpeed = 0.025f;
    for (size_t i = 0; i < ordered.size(); ++i) {
      // The flag is true for the last point added, and only for that one. On a closed path it is
      // therefore false throughout this loop, and the repeated first point below carries it.
      movementSpline->AddPoint(ordered[i], !closed && i + 1 == ordered.size());
    }
    if (closed && !ordered.empty()) movementSpline->AddPoint(ordered.front(), true);
  } else {
    BuildRouteCache(ordered);
    std::vector<Vector3> steps;
    const int count = std::max(1, path->subStepPointsNumber);
    const float step = Length / static_cast<float>(count);
    for (int j = 0; j < count && !ordered.empty(); ++j) {
      // Steps are equal distances along the route, each shifted by one metre. A route of 400 m
      // with 40 steps is sampled at 1, 11, 21 and so on up to 391.
      const float at = step * static_cast<float>(j) + 1.0f;
      const Vector3 p = smoothRoute ? GetRoutePosition(at) : GetStraightRoutePosition(at);
      if (!closed && j > 0 && platform::Distance(p, ordered.back()) < 2.0f) break;
      // Compares with all the steps kept so far, not just the previous one, so a step is also
      // dropped where the route crosses or touches itself. The final number of steps can be lower
      // than subStepPointsNumber.
      const bool tooClose = std::any_of(steps.begin(), steps.end(), [&](const Vector3& q) {
        return platform::Distance(p, q) < 0.25f;
      });
      if (!tooClose) steps.push_back(p);
    }
    float sum = 0.0f;
    for (size_t i = 1; i < steps.size(); ++i) sum += platform::Distance(steps[i - 1], steps[i]);
    if (sum > 0.0f) {
      // Comes to twice the number of steps per metre. Speeds count curve samples, so closer steps
      // need a higher factor for a similar speed over the ground: 40 steps with a sum of 390 m
      // give about 0.205. The closing leg is not in the sum.
      splineExtraSpeed = 400.0f / sum * static_cast<float>(steps.size()) / 200.0f;
    } else {
      log::Warning("{}: the step points of the route lie on one spot; the curve speed stays "
                   "{}",
                   pathName, splineExtraSpeed);
    }
    for (size_t i = 0; i < steps.size(); ++i) {
      movementSpline->AddPoint(steps[i], !closed && i + 1 == steps.size());
    }
    if (closed && !steps.empty()) movementSpline->AddPoint(steps.front(), true);
    // Markers of the previous build go first, even when showDebugStepPoints has been switched off
    // since.
    for (auto& marker : stepMarkers_) {
      if (marker) platform::Destroy(marker.get());
    }
    stepMarkers_.clear();
    if (path->showDebugStepPoints) {
      GameObject* root = FindOrCreateContainer("_STEP_POINTS");
      GameObject* holder = FindOrCreateContainer(pathName + "_StepSpline", &root->transform());
      for (size_t j = 0; j < steps.size(); ++j) {
        GameObject* marker =
            platform::CreateGameObject("StepPoint_" + std::to_string(j), &holder->transform());
        marker->transform().SetPosition(steps[j]);
        auto* renderer = marker->AddComponent<platform::MeshRenderer>();
        renderer->SetShape(platform::PrimitiveType::kCylinder, {0.5f, 0.5f, 0.5f});
        renderer->material().color = {0.0f, 1.0f, 0.0f, 1.0f};
        stepMarkers_.emplace_back(marker);
      }
    }
  }

  // The curve's mean sample spacing, for the gaps between slots.
  metresPerSample_ = 0.0f;
  // Divides by the number of gaps, one less than the samples: 101 samples over 50 m give 0.5 m.
  // MoveEmptySlot uses this to turn an offset in samples into metres.
  if (const auto& samples = movementSpline->pathVector(); samples.size() > 1) {
    float metres = 0.0f;
    for (size_t i = 1; i < samples.size(); ++i) metres += platform::Distance(samples[i - 1], samples[i]);
    metresPerSample_ = metres / static_cast<float>(samples.size() - 1);
  }
  // Later builds keep the existing slots together with their vehicles and speeds. The flag is set
  // even for a density of 0, so a path first built without slots gets none later.
  if (firstTime && !slotsMade_) {
    slotsMade_ = true;
    if (density > 0) {
      GameObject* root = FindOrCreateContainer("_DEBUG");
      GameObject* holder = FindOrCreateContainer(pathName + "_debug", &root->transform());
      for (int k = 0; k < density; ++k) {
        Slot slot;
        // Spreads the slots evenly in samples, not metres: a total of 400 with density 4 gives 0,
        // 100, 200 and 300.
        slot.lengthList = movementSpline->totalLength() / static_cast<float>(density) *
                          static_cast<float>(k);
        GameObject* marker = platform::CreateGameObject(
            pathName + "_pathVehicledensity_" + std::to_string(k + 1), &holder->transform());
        marker->transform().SetLocalScale({1.0f, 1.0f, 2.0f});
        auto* renderer = marker->AddComponent<platform::MeshRenderer>();
        renderer->material().color = {0.0f, 0.0f, 0.0f, 1.0f};
        renderer->SetEnabled(debugEnabled);
        slot.positionList = movementSpline->GetPoint(slot.lengthList);
        marker->transform().SetPosition(slot.positionList);
        slot.positionListTransform = marker;
        slots_.push_back(slot);
      }
    }
  }
  // Keep every slot on the rebuilt curve.
  for (Slot& slot : slots_) {
    // A rebuilt curve can be shorter than the old one; a slot beyond its end goes back to the
    // start.
    if (slot.lengthList > movementSpline->totalLength()) slot.lengthList = 0.0f;
  }
  // Each forced update treats the camera distance as 0, so slots can take vehicles straight away
  // even far from the camera. Vehicles also gain speed and advance by one fixed step per round;
  // with a step of 0.02 s that is 0.4 s of driving. Nothing happens without a handler or an active
  // camera.
  for (int i = 0; i < 20; ++i) UpdateSlots(true);
}

void TrafficPathSpline::FixedUpdate() { UpdateSlots(false); }

void TrafficPathSpline::UpdateSlots(bool force) {
  // Forced updates come from Create and not from a physics step, so they take the fixed step
  // length instead of the current delta time.
  const float dt = force ? platform::Time::fixedDeltaTime() : platform::Time::deltaTime();
  TrafficVehicleHandler* handler = TrafficVehicleHandler::Instance.get();
  if (!handler || !movementSpline) return;
  // Switching the slots' cars on and off does not touch this object's components.
  auto* path = GetComponent<TrafficVehiclePath>();
  // Slots are handled in list order, so a later slot sees the positions that the earlier ones have
  // already reached in this step.
  for (Slot& slot : slots_) UpdateSlot(slot, force, dt, *handler, path);
}

// Runs in a fixed order: take or give back a vehicle by camera distance, adjust the speed, advance
// along the curve, move the marker, then let PlaceOnGround set the vehicle under it. A slot
// without a vehicle goes to MoveEmptySlot instead.
void TrafficPathSpline::UpdateSlot(Slot& slot, bool force, float dt,
                                   TrafficVehicleHandler& handlerRef, TrafficVehiclePath* path) {
  TrafficVehicleHandler* handler = &handlerRef;
  platform::Camera* camera = handler->ActiveCamera();
  GameObject* marker = slot.positionListTransform.get();
  if (!camera || !marker) return;
  Transform& mark = marker->transform();
  // Where the marker stands until it is moved below (its world pose walks its parents).
  const Vector3 before = mark.position();
  // Measured from the marker, not the vehicle, so that an empty slot can also tell when the camera
  // comes near.
  const float d = force ? 0.0f : platform::Distance(camera->transform()->position(), before);

  GenericTrafficVehicle* vehicle = slot.linkedGenericTrafficVehicleList.get();
  if (movementSpline->pathCount() == 0) {
    // No curve to carry a car along (a path without linked points): the slot stays empty.
    if (vehicle && !vehicle->outofPathVehicle) {
      vehicle->gameObject()->SetActive(false);
      vehicle->canBeEnabled = false;
      slot.linkedGenericTrafficVehicleList.Reset();
    }
    return;
  }
  // Distance alone decides whether a slot should hold a vehicle. One with outofPathVehicle set
  // keeps its link even beyond the range.
  if (d < handler->workingDistance) {
    // A car is only ever put where the lane is free: two cars on one spot would each stop
    // for the other for good.
    if (!vehicle && path && IsLaneFreeAt(slot.lengthList)) {
      if ((vehicle = path->GetFreeGenericTrafficVehiclePool())) {
        // The path link and the pose are set before the object is switched on, so anything that
        // runs on activation already finds them in place.
        vehicle->canBeEnabled = true;
        vehicle->linkedTrafficVehiclePath = path;
        vehicle->transform()->SetPositionAndRotation(before + Vector3(0.0f, -1.5f, 0.0f),
                                                     mark.rotation());
        vehicle->gameObject()->SetActive(true);
        slot.linkedGenericTrafficVehicleList = vehicle;
        slot.firstTImeHereCounterList = 1.0f;
        // Drops the ground height left by the slot's earlier vehicle, which may have been measured
        // elsewhere on the curve.
        slot.positionListLastY = TOO_FAR_POSITION;
      }
    }
  } else if (vehicle && !vehicle->outofPathVehicle) {
    // Switching the object off is what makes it free again: the pool search looks for switched-off
    // vehicles. The link must go too, or this slot would still drive a vehicle that another slot
    // may have taken.
    vehicle->gameObject()->SetActive(false);
    vehicle->canBeEnabled = false;
    slot.linkedGenericTrafficVehicleList.Reset();
    vehicle = nullptr;
  }
  if (!vehicle) {
    // An empty slot keeps its place in the flow; standing, it would let the slots behind it
    // catch up and pile onto one spot.
    if (!force) MoveEmptySlot(slot, dt);
    return;
  }
  // A vehicle that may not move keeps its slot, but the slot stands still: its length, marker and
  // timers stay as they are.
  if (!(vehicle->GetSplineMovementAllowed() || force)) return;

  if (vehicle->CanBeMovedBySpline()) {
    slot.speedListMultiplier += vehicle->impostorAceleration * dt;
  } else {
    // With nothing detected the distance is a huge number, so the ordinary deceleration below
    // applies.
    const float e = vehicle->lastDetectedThing
                        ? platform::Distance(vehicle->transform()->position(),
                                             vehicle->lastDetectedThing->transform().position())
                        : 999999.0f;
    const float superBrake = handler->useGlobalSuperBrake
                                 ? handler->globalMaxDistanceBeforeEnableSuperBrake
                                 : vehicle->maxDistanceBeforeEnableSuperBrake;
    // The large rate stops the vehicle within one step: at 0.02 s it takes off 200, and the clamp
    // leaves 0. Farther away, impostorDeceleration lowers the multiplier gradually.
    slot.speedListMultiplier -= (e < superBrake ? 10000.0f : vehicle->impostorDeceleration) * dt;
  }
  slot.speedListMultiplier = platform::mathf::Clamp01(slot.speedListMultiplier);
  const float pathFactor = path ? path->CarsSpeedMultiplier : 1.0f;
  // Gives samples per second. With splineExtraSpeed 0.025, impostorMaxSpeed 20 and all multipliers
  // at 1 this is 0.025 * 50 * 20 = 25, or half a sample in a 0.02 s step.
  slot.speedList = splineExtraSpeed * 50.0f * vehicle->impostorMaxSpeed * slot.speedListMultiplier *
                   pathFactor * handler->GlobalCarsSpeedMultiplier;
  vehicle->actualImpostorSpeed = slot.speedList;
  vehicle->actualImpostorAcceleration = slot.speedListMultiplier;
  const float total = movementSpline->totalLength();
  slot.lengthList += slot.speedList * dt;
  // Without this case a total of 0 would keep the loop below running forever. The loop, rather
  // than a single subtraction, covers a step longer than the whole curve.
  if (total <= 0.0f) {
    slot.lengthList = 0.0f;
  } else {
    while (slot.lengthList >= total) slot.lengthList -= total;
  }

  slot.positionList = movementSpline->GetPoint(slot.lengthList);
  const Vector3 direction = slot.positionList - before;
  mark.SetPosition(slot.positionList);
  // A vehicle that did not move has no direction to look along, so the marker and moveDirection
  // keep their last heading.
  if (platform::SqrMagnitude(direction) > 0.0f) {
    mark.SetRotation(platform::quat::LookRotation(direction));
    vehicle->moveDirection = platform::Normalized(direction);
    if (!force) handler->stats.metresTravelled += platform::Magnitude(direction);
  }
  // Must follow the marker's move, since it reads position and heading from the marker. The timers
  // run down afterwards, so one that was just reset already loses this step's time.
  PlaceOnGround(slot, *vehicle, force, d, dt, *handler, path);
  slot.updateTimerList -= dt;
  slot.rayCastingTimerList -= dt;
  slot.firstTImeHereCounterList -= dt;
}

// Moves only the slot's numbers and marker, with no braking distance and no ground ray. A vehicle
// taken later starts with the speed multiplier reached here.
void TrafficPathSpline::MoveEmptySlot(Slot& slot, float dt) {
  TrafficVehicleHandler* handler = TrafficVehicleHandler::Instance.get();
  GameObject* marker = slot.positionListTransform.get();
  const float total = movementSpline->totalLength();
  if (!handler || !marker || total <= 0.0f) return;
  const Slot* ahead = SlotAhead(slot);
  float offset = ahead ? ahead->lengthList - slot.lengthList : 0.0f;
  // A negative offset means the next slot lies past the end of the curve. At 390 with the next at
  // 10 and a total of 400, -380 becomes 20 samples; at 0.5 m each that is 10 m, below the default
  // gap of 12, so the slot stops.
  if (offset < 0.0f) offset += total;
  if (ahead && offset * metresPerSample_ < emptySlotGap) {
    slot.speedListMultiplier = 0.0f;
  } else {
    // A car's default gain: one full speed per second.
    slot.speedListMultiplier = platform::mathf::Clamp01(slot.speedListMultiplier + dt);
  }
  const auto* path = GetComponent<TrafficVehiclePath>();
  const float pathFactor = path ? path->CarsSpeedMultiplier : 1.0f;
  // The same formula as for a slot with a vehicle, so both kinds flow at comparable speeds under
  // the same path and global multipliers.
  slot.speedList = splineExtraSpeed * 50.0f * EmptySlotMaxSpeed() * slot.speedListMultiplier *
                   pathFactor * handler->GlobalCarsSpeedMultiplier;
  slot.lengthList += slot.speedList * dt;
  while (slot.lengthList >= total) slot.lengthList -= total;
  Transform& mark = marker->transform();
  const Vector3 before = mark.position();
  slot.positionList = movementSpline->GetPoint(slot.lengthList);
  const Vector3 direction = slot.positionList - before;
  mark.SetPosition(slot.positionList);
  if (platform::SqrMagnitude(direction) > 0.0f) {
    mark.SetRotation(platform::quat::LookRotation(direction));
  }
}

const TrafficPathSpline::Slot* TrafficPathSpline::SlotAhead(const Slot& slot) const {
  const auto* path = GetComponent<TrafficVehiclePath>();
  const bool closed = !path || path->closedPath;
  const float total = movementSpline ? movementSpline->totalLength() : 0.0f;
  // The index comes from the address, so the argument must be an element of slots_ itself; a copy
  // would give a meaningless index.
  const size_t me = static_cast<size_t>(&slot - slots_.data());
  const Slot* best = nullptr;
  float bestOffset = std::numeric_limits<float>::max();
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (i == me) continue;
    float offset = slots_[i].lengthList - slot.lengthList;
    // Of two slots on one length, the first in the list counts as the one ahead.
    const bool behind = offset < 0.0f || (offset == 0.0f && i > me);
    if (behind) {
      // On an open path nothing lies ahead across the end, so the foremost slot gets nullptr. On a
      // closed one with a total of 400, a slot at 300 sees one at 10 as 110 ahead.
      if (!closed) continue;
      offset += total;
    }
    if (offset < bestOffset) {
      bestOffset = offset;
      best = &slots_[i];
    }
  }
  return best;
}

float TrafficPathSpline::EmptySlotMaxSpeed() {
  // Worked out on first use and then kept, including the fallback value; vehicles or speeds
  // changed later are not noticed. Zero means not worked out yet.
  if (emptySlotMaxSpeed_ > 0.0f) return emptySlotMaxSpeed_;
  const auto* path = GetComponent<TrafficVehiclePath>();
  float slowest = 0.0f;
  for (const auto& pool : TrafficVehiclePath::GenericTrafficVehiclePoolList) {
    if (!path || !pool->ServesPath(path)) continue;
    for (const auto& vehicle : pool->GenericTrafficVehicleList) {
      // A speed of 0 or less is ignored, as it would make the empty slots stand still. While
      // `slowest` is 0, the first usable vehicle is taken whatever its speed.
      if (vehicle && vehicle->impostorMaxSpeed > 0.0f &&
          (slowest == 0.0f || vehicle->impostorMaxSpeed < slowest)) {
        slowest = vehicle->impostorMaxSpeed;
      }
    }
  }
  // Without vehicles an empty slot moves like a car with the default speed factor.
  emptySlotMaxSpeed_ = slowest > 0.0f ? slowest : 20.0f;
  return emptySlotMaxSpeed_;
}

Vector3 TrafficPathSpline::CurveDirection(float length) const {
  const std::vector<Vector3> empty;
  const auto& samples = movementSpline ? movementSpline->pathVector() : empty;
  Vector3 heading(0.0f);
  if (!samples.empty()) {
    const size_t n = samples.size();
    // Drops the fraction and limits the index to existing samples, so a negative length reads the
    // first and one beyond the end reads the last.
    const size_t k = std::min(n - 1, static_cast<size_t>(std::max(0.0f, length)));
    // Towards the first sample half a metre or more away (a curve repeats a sample where two
    // segments meet); at the end of the curve, from the one behind.
    for (size_t step = 1; step < 64 && step < n && platform::SqrMagnitude(heading) < 0.25f;
         ++step) {
      // The search widens one sample at a time until the squared distance reaches 0.25, that is
      // half a metre. If it runs out before that, the last difference found is used.
      if (k + step < n) {
        heading = samples[k + step] - samples[k];
      } else if (step <= k) {
        heading = samples[k] - samples[k - step];
      }
    }
  }
  // Reached without a curve, or when the samples found lie within a millimetre of each other; such
  // a short vector gives no dependable direction.
  if (platform::SqrMagnitude(heading) < 1e-6f) return transform()->forward();
  return platform::Normalized(heading);
}

OrientedBox TrafficPathSpline::PlacementBox(float length) const {
  OrientedBox box;
  const std::vector<Vector3> empty;
  const auto& samples = movementSpline ? movementSpline->pathVector() : empty;
  if (samples.empty()) return box;
  const size_t k = std::min(samples.size() - 1, static_cast<size_t>(std::max(0.0f, length)));
  const Vector3 at = samples[k];
  const platform::Quaternion rotation = platform::quat::LookRotation(CurveDirection(length));
  // The axes are right, up and forward, and `half` below follows the same order: half width, half
  // height, half length.
  box.axes[0] = rotation * platform::vec3::kRight;
  box.axes[1] = rotation * platform::vec3::kUp;
  box.axes[2] = rotation * platform::vec3::kForward;
  // Vehicles ride 1.5 m below the curve; the box reaches from just above that road to a
  // van's roof.
  const Vector3 road = at - Vector3(0.0f, 1.5f, 0.0f);
  // Centred 1.3 m above the road with a half height of 1.2 m, the box spans 0.1 m to 2.5 m.
  // Starting above the surface keeps a level road itself out of it. By default it is 2.6 m wide
  // and 12 m long.
  box.centre = road + box.axes[1] * 1.3f;
  box.half = {placementHalfWidth, 1.2f, placementClearance};
  return box;
}

bool TrafficPathSpline::IsLaneFreeAt(float length, const GenericTrafficVehicle* except) const {
  // Without a curve there is no lane to test, and the answer is false so that no vehicle is put
  // there.
  if (!movementSpline || movementSpline->pathCount() == 0) return false;
  return IsRoomFree(PlacementBox(length), except);
}

bool TrafficPathSpline::ReleaseVehicle(const GenericTrafficVehicle& vehicle) {
  for (Slot& slot : slots_) {
    if (slot.linkedGenericTrafficVehicleList.get() != &vehicle) continue;
    // Only the link is cleared. The vehicle is neither switched off nor moved, and the slot keeps
    // its length and speed multiplier, from which MoveEmptySlot carries on.
    slot.linkedGenericTrafficVehicleList.Reset();
    return true;
  }
  return false;
}

void TrafficPathSpline::PlaceOnGround(Slot& slot, GenericTrafficVehicle& vehicle, bool force,
                                      float d, float dt, TrafficVehicleHandler& handler,
                                      TrafficVehiclePath* path) {
  if (!(slot.updateTimerList <= 0.0f || force)) return;
  // A percentage of the vehicle's own working distance: 50 percent of 200 m is 100 m. Beyond it
  // the y interval sets the time to the next placement, otherwise the x interval.
  const float far = handler.workingDistancePercetangeToApplyRange / 100.0f *
                    vehicle.GetWorkingDistance();
  slot.updateTimerList = d > far ? handler.timeRangeBetweenUpdates.y
                                 : handler.timeRangeBetweenUpdates.x;
  Transform& mark = slot.positionListTransform->transform();
  // The marker stands still here; its world pose is worked out through its parents once.
  const Vector3 at = mark.position();
  const bool terrain = handler.setToTerrainPosition || handler.setToTerrainNormals;
  // The ray has its own timer inside the placement timer, so a placement between two rays reuses
  // the last measured height and normal.
  if (terrain && (slot.rayCastingTimerList <= 0.0f || force)) {
    slot.rayCastingTimerList = handler.timeRangeBetweenRayCasting;
    const Vector3 origin = at - transform()->forward() * vehicle.offsetToFaceNormals;
    // The highest accepted surface under a downward ray is the nearest accepted hit.
    const bool roadsOnly = path && path->useTrafficRoadComponent;
    // With the road rule only colliders under a TrafficRoad count. Without it anything but a
    // vehicle counts, since a ray from above would otherwise hit the car's own roof and lift it at
    // each placement.
    const auto accepted = [roadsOnly](const platform::Collider& collider) {
      return roadsOnly ? collider.GetComponentInParent<TrafficRoad>() != nullptr
                       : collider.GetComponentInParent<GenericTrafficVehicle>() == nullptr;
    };
    // Without the road rule every collider of a vehicle is refused: the ray need not be
    // tested against them (the car under the marker is always on it).
    const auto vehicles = [roadsOnly](const GameObject& go) {
      return !roadsOnly && go.GetComponentInParent<GenericTrafficVehicle>() != nullptr;
    };
    // Stored answers hold only for the rule they were found with; after a switch they could name a
    // surface that the new rule refuses.
    if (roadsOnly != groundRaysRoadsOnly_) {
      groundRays_.Clear();
      groundRaysRoadsOnly_ = roadsOnly;
    }
    platform::RaycastHit best;
    // Numbered by curve sample: a car passing the same sample again casts the same ray.
    const size_t sample = static_cast<size_t>(std::max(0.0f, slot.lengthList));
    if (platform::RaycastNearestAccepted(groundRays_, sample, origin, platform::vec3::kDown, 1000.0f,
                                         platform::kDefaultRaycastLayers,
                                         platform::QueryTriggerInteraction::kIgnore, accepted,
                                         &best, vehicles)) {
      // When nothing is hit, both values stay as they were and the vehicle keeps its last known
      // ground.
      if (handler.setToTerrainPosition) slot.positionListLastY = best.point.y;
      if (handler.setToTerrainNormals) slot.positionListLastTerrainNormal = best.normal;
    }
  }
  // The marker value is assigned and never calculated with, so an exact comparison works. The
  // height stored here, 1.5 m below the marker, then holds until a ray measures a real one.
  if (slot.positionListLastY == TOO_FAR_POSITION) slot.positionListLastY = at.y - 1.5f;
  const float y = terrain ? slot.positionListLastY : at.y - 1.5f;
  Transform* car = vehicle.transform();
  car->SetPosition({at.x, y, at.z});

  if (handler.setToTerrainNormals) {
    const Vector3 normal = platform::Normalized(slot.positionListLastTerrainNormal);
    const float heading = mark.eulerAngles().y;
    // The marker's heading laid onto the ground: a car climbing a slope has its nose up
    // whichever way it drives (a car pitched the other way would look into the road and miss
    // the car ahead on the crest).
    const Vector3 facing = platform::quat::AngleAxis(heading, platform::vec3::kUp) * platform::vec3::kForward;
    // Removes the part of the heading that points into or out of the ground. On a 45 degree climb,
    // facing (0, 0, 1) with normal (0, 0.71, -0.71) becomes about (0, 0.5, 0.5), so the nose
    // points up the slope.
    Vector3 along = facing - normal * platform::Dot(facing, normal);
    // A heading straight along the normal leaves nothing after the projection; the path's right
    // axis then supplies a direction that lies in the surface.
    if (platform::SqrMagnitude(along) < 1e-6f) along = platform::Cross(transform()->right(), normal);
    const platform::Quaternion target = platform::quat::LookRotation(along, normal);
    // A vehicle just put on the path, or moved to another place on it, takes the ground's tilt at
    // once. After the counter has run out it turns gradually, which smooths the change from one
    // surface to the next.
    if (slot.firstTImeHereCounterList <= 0.0f && !force) {
      car->SetRotation(platform::quat::Slerp(car->rotation(), target, handler.normalFacingSpeed * dt));
    } else {
      car->SetRotation(target);
    }
  } else {
    car->SetRotation(mark.rotation());
  }
}

float TrafficPathSpline::NearestLength(const Vector3& position, float* metres) const {
  float best = std::numeric_limits<float>::max();
  float length = 0.0f;
  if (movementSpline) {
    const auto& samples = movementSpline->pathVector();
    for (size_t i = 0; i < samples.size(); ++i) {
      const Vector3 delta = samples[i] - position;
      // Height is left out because vehicles ride below the curve. Where two parts of the curve lie
      // one above the other, the horizontal distance alone decides, and a tie keeps the earlier
      // sample.
      const float flat = delta.x * delta.x + delta.z * delta.z;
      if (flat < best) {
        best = flat;
        length = static_cast<float>(i);
      }
    }
  }
  // With no samples the caller receives the largest float as the distance and a length of 0, so
  // the distance tells an empty result from a match at the start.
  if (metres) *metres = best == std::numeric_limits<float>::max() ? best : std::sqrt(best);
  return length;
}

bool TrafficPathSpline::ReseatVehicle(const GenericTrafficVehicle& vehicle, const Vector3& position) {
  for (Slot& slot : slots_) {
    if (slot.linkedGenericTrafficVehicleList.get() != &vehicle) continue;
    slot.lengthList = NearestLength(position, nullptr);
    // The vehicle resumes from a standstill and builds up speed through the usual acceleration.
    slot.speedListMultiplier = 0.0f;
    slot.positionList = movementSpline->GetPoint(slot.lengthList);
    if (slot.positionListTransform) {
      // The marker faces along the curve where the car takes it up: the car is turned to the
      // marker's heading, and one facing back along its lane would stop for the car behind.
      slot.positionListTransform->transform().SetPositionAndRotation(
          slot.positionList, platform::quat::LookRotation(CurveDirection(slot.lengthList)));
    }
    // The old height belongs to the place the slot was at before. Together with the restarted
    // counter below, this makes the next placement set height and tilt afresh instead of blending
    // from the old ones.
    slot.positionListLastY = TOO_FAR_POSITION;
    slot.firstTImeHereCounterList = 1.0f;
    return true;
  }
  return false;
}

}  // namespace sandbox
