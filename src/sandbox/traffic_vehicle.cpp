/*
 * Runs a traffic car as one of several bodies: a kinematic impostor moved along a curve from
 * outside, a physics car steered towards path points, or a loose wreck. Trigger contacts on the
 * impostor end in Detect, which restarts the wait that holds the car or swaps the body through
 * MakeItReal; Update counts the wait down and decides when a real car rejoins its curve or a wreck
 * leaves the road. These steps share mode_, and Awake has to find the child objects before
 * OnEnable puts the car in impostor mode. A thrower of heavy spheres that knock cars out of
 * impostor mode and a wheel animation complete the set.
 */
#include "sandbox/traffic_vehicle.h"

#include <algorithm>
#include <cmath>

#include "platform/render/render_state.h"
#include "sandbox/traffic_handler.h"
#include "sandbox/traffic_lights.h"
#include "sandbox/traffic_path.h"
#include "sandbox/zones.h"

namespace sandbox {

using platform::BoxCollider;
using platform::Collider;
using platform::GameObject;
using platform::Input;
using platform::Rigidbody;
using platform::Time;
using platform::Transform;
using platform::Vector3;
namespace log = platform::log;

namespace {

constexpr int kIgnoreRaycastLayer = 2;

// Null while no handler exists, so callers test the result before they count.
TrafficStats* Stats() {
  TrafficVehicleHandler* handler = TrafficVehicleHandler::Instance.get();
  return handler ? &handler->stats : nullptr;
}

// Children are visited whether or not their parent has a box, so a box deep under plain nodes is
// still reached.
void PutBoxesOnIgnoreLayer(GameObject& go) {
  if (go.GetComponent<BoxCollider>()) go.SetLayer(kIgnoreRaycastLayer);
  for (Transform* child : go.transform().children()) PutBoxesOnIgnoreLayer(*child->gameObject());
}

}  // namespace

// ---- generic vehicle ----

void GenericTrafficVehicle::Resurrect(const std::string&) { forceImpostorStoppedIfExists = false; }

// A plain vehicle has no second body to switch to, so becoming real just makes
// GetSplineMovementAllowed false until Resurrect clears the flag.
void GenericTrafficVehicle::MakeItReal(const std::string&) { forceImpostorStoppedIfExists = true; }

void GenericTrafficVehicle::ReceiveHit(const Vector3&, const Vector3&, float, float) {}

// Triggers are passed over because a look-ahead volume is not part of the body. `box` is written
// only when the result is true.
bool GenericTrafficVehicle::BodyBox(OrientedBox* box) const {
  for (const BoxCollider* collider : GetComponentsInChildren<BoxCollider>()) {
    if (collider->enabled() && !collider->isTrigger()) {
      *box = WorldBox(*collider);
      return true;
    }
  }
  return false;
}

// The counter is tested first because lastDetectedThing stays set after a wait has ended. The
// light's colour is read afresh, so a light that changes during the wait gives false at once.
bool GenericTrafficVehicle::WaitsAtRedLight() const {
  if (CanBeMovedBySpline() || !lastDetectedThing) return false;
  const auto* light = lastDetectedThing->GetComponent<GenericTrafficLightBase>();
  return light && light->IsRed();
}

void GenericTrafficVehicle::OnEnable() {
  GenericObject::OnEnable();
  // Registers once in the vehicle's life. If no handler exists yet, the flag stays false and the
  // next enable tries again.
  if (!vehicleRegistered_) {
    if (TrafficVehicleHandler* handler = TrafficVehicleHandler::Instance.get()) {
      vehicleRegistered_ = true;
      handler->RegisterVehicle(this);
    }
  }
  // A vehicle may be switched on again after use, and standing time from its former run must not
  // count against the new one.
  standingWatched = false;
  standingTime = 0.0f;
}

void GenericTrafficVehicle::Update() {
  const float dt = Time::deltaTime();
  // Runs on below zero, where the vehicle is free. A stopping detection sets it back to the full
  // wait, so with the default of 1 the vehicle stays held until one second after the last such
  // detection.
  canotBeMovedBySplineCounter -= dt;
  if (speedControledByKeys) {
    if (Input::GetKey(keyToIncreaseAcceleration)) impostorAceleration += dt;
    if (Input::GetKey(keyToDecreaseAcceleration)) impostorAceleration -= dt;
    if (Input::GetKey(keyToIncreaseMaxSpeed)) impostorMaxSpeed += dt;
    if (Input::GetKey(keyToDecreaseMaxSpeed)) impostorMaxSpeed -= dt;
  }
}

// ---- the real car's driver ----

void TrafficCarController::SetTarget(const Vector3& point) {
  target_ = point;
  hasTarget_ = true;
}

// Height is ignored, so a target point above or below the road surface can still be reached.
// Without a target the answer is false.
bool TrafficCarController::Arrived() const {
  if (!hasTarget_) return false;
  Vector3 to = target_ - transform()->position();
  to.y = 0.0f;
  return platform::Magnitude(to) < arrivalDistance;
}

// Drives by writing the body's velocities directly, which is why a kinematic body is left alone.
// At the default cruise speed of 10, a target 60 degrees off the nose gives 10 * 0.5 = 5 m/s, and
// one at 90 degrees or more gives the floor of 3 m/s.
void TrafficCarController::FixedUpdate() {
  Rigidbody* body = GetComponent<Rigidbody>();
  if (!body || !hasTarget_ || body->isKinematic()) return;
  const float dt = Time::deltaTime();
  Vector3 to = target_ - body->position();
  to.y = 0.0f;
  Vector3 ahead = transform()->forward();
  ahead.y = 0.0f;
  ahead = platform::Normalized(ahead);
  // A car standing on its nose or tail has no heading on the ground; a fixed direction keeps the
  // angle below defined.
  if (platform::SqrMagnitude(ahead) == 0.0f) ahead = platform::vec3::kForward;
  const float angle =
      platform::SqrMagnitude(to) > 0.0f ? platform::SignedAngle(ahead, to, platform::vec3::kUp) : 0.0f;
  // A car that is set on its way at a speed drives into what stands in front of it; it
  // waits, without turning its nose into a neighbour, until the way is clear.
  const bool blocked = VehicleAhead();
  // Steers in proportion to the error: 10 degrees off gives 30 degrees per second, and with the
  // default limit of 70 the rate stops growing at about 23 degrees off.
  const float yawRate =
      blocked ? 0.0f : platform::mathf::Clamp(angle * 3.0f, -maxTurnRate, maxTurnRate);
  // Pitch and roll rates are overwritten with zero each step, so contacts cannot keep the car
  // tumbling while it is being driven.
  body->SetAngularVelocity({0.0f, yawRate * platform::mathf::kDeg2Rad, 0.0f});
  // Slow down for sharp turns so the car does not circle its target.
  const float speed =
      blocked ? 0.0f : cruiseSpeed * std::max(0.3f, std::cos(angle * platform::mathf::kDeg2Rad));
  const Vector3 v = body->velocity();
  // Only the ground part of the velocity is steered; v.y is kept so that gravity still acts. With
  // the defaults, a car at 10 m/s brakes to a stop in 100 / 24, about 4.2 m, which fits inside the
  // 6 m brakeDistance.
  const Vector3 flat = platform::MoveTowards({v.x, 0.0f, v.z}, ahead * speed,
                                             (blocked ? brakeDeceleration : acceleration) * dt);
  body->SetVelocity({flat.x, v.y, flat.z});
}

// Tests a level box as wide and high as the car, starting at its front. For a half length of 2 and
// a brakeDistance of 6, the centre lies 5 m ahead with a half length of 3, so it covers 2 to 8 m
// from the car's middle. Without a box collider or with a brakeDistance of zero, nothing counts as
// ahead.
bool TrafficCarController::VehicleAhead() const {
  const auto* box = GetComponent<BoxCollider>();
  if (!box || brakeDistance <= 0.0f) return false;
  const OrientedBox own = WorldBox(*box);
  Vector3 ahead = transform()->forward();
  ahead.y = 0.0f;
  // A nearly vertical car has no usable ground direction to look along.
  if (platform::SqrMagnitude(ahead) < 1e-6f) return false;
  ahead = platform::Normalized(ahead);
  const platform::Quaternion rotation = platform::quat::LookRotation(ahead);
  OrientedBox look;
  look.axes[0] = rotation * platform::vec3::kRight;
  look.axes[1] = rotation * platform::vec3::kUp;
  look.axes[2] = ahead;
  look.centre = own.centre + ahead * (own.half.z + brakeDistance * 0.5f);
  look.half = {own.half.x, own.half.y, brakeDistance * 0.5f};
  // The car's own vehicle is passed along because the question concerns other vehicles only.
  return !IsRoomFree(look, GetComponentInParent<GenericTrafficVehicle>());
}

// ---- traffic car ----

void CarTrafficVehicle::Awake() {
  Transform* t = transform();
  if (Transform* real = t->Find("Real")) Real = real->gameObject();
  if (Transform* impostor = t->Find("Impostor")) {
    Impostor = impostor->gameObject();
    if (Transform* body = impostor->Find("CarBody")) ImpostorCarBody = body->gameObject();
  }
  if (!Impostor) {
    log::Warning("CarTrafficVehicle {} has no child \"Impostor\"; its slot cannot move it",
                 gameObject()->name());
  }
  if (Real) {
    // A controller that was assigned beforehand is kept; otherwise it is taken from the Real
    // child.
    if (!carController) carController = Real->GetComponent<TrafficCarController>();
    if (carController) carController->SetEnabled(false);
    Real->SetActive(false);
  }
  if (Impostor) {
    for (Transform* child : Impostor->transform().children()) {
      GameObject* part = child->gameObject();
      // A handler or rigidbody already present on a part is left as it is, including the handler's
      // own vehicle reference.
      if (!part->GetComponent<ImpostorCollisionHandler>()) {
        part->AddComponent<ImpostorCollisionHandler>()->vehicle = this;
      }
      // On the car body this is the rigidbody that MakeItReal later sets free by clearing its
      // kinematic flag.
      if (!part->GetComponent<Rigidbody>()) part->AddComponent<Rigidbody>()->SetIsKinematic(true);
    }
    // The impostor itself carries the trigger volume that looks ahead.
    if (!Impostor->GetComponent<ImpostorCollisionHandler>()) {
      Impostor->AddComponent<ImpostorCollisionHandler>()->vehicle = this;
    }
    if (!Impostor->GetComponent<Rigidbody>()) Impostor->AddComponent<Rigidbody>()->SetIsKinematic(true);
    if (!Impostor->GetComponent<BoxCollider>()) {
      // It reaches 7 m ahead of the car's middle and starts just beyond its own nose: reaching
      // back into the car's own body, it reported that body every physics step for nothing.
      constexpr float kReach = 7.0f;
      float back = 2.0f;
      if (const auto* body = ImpostorCarBody ? ImpostorCarBody->GetComponent<BoxCollider>() : nullptr) {
        const Transform& part = ImpostorCarBody->transform();
        const float nose = part.localPosition().z +
                           (body->center().z + 0.5f * body->size().z) * part.localScale().z;
        // Stays between 2 and 6, so the volume is at least 1 m long. A nose at 2.2 gives a back of
        // 2.25, hence a box 4.75 m long centred at 4.625, which spans 2.25 to 7.
        back = std::clamp(nose + 0.05f, back, kReach - 1.0f);
      }
      // The box becomes a trigger in ImpostorMode, which OnEnable runs.
      auto* box = Impostor->AddComponent<BoxCollider>();
      box->SetSize({2.2f, 1.6f, kReach - back});
      box->SetCenter({0.0f, 1.0f, 0.5f * (kReach + back)});
    }
  }
  // Comes last so that the object given the look-ahead box above is also moved to the layer.
  PutBoxesOnIgnoreLayer(*gameObject());
}

void CarTrafficVehicle::OnEnable() {
  GenericTrafficVehicle::OnEnable();
  // The counter's initial value is 1, which would hold a freshly enabled car for a second.
  canotBeMovedBySplineCounter = 0.0f;
  // Switched on, a car is always a movable impostor, even when it left the pool as a loose
  // body and the handler never saw it off.
  forceImpostorStoppedIfExists = false;
  ImpostorMode();
}

void CarTrafficVehicle::ImpostorMode() {
  mode_ = Mode::kImpostor;
  // The car may have been moved while it was off or real. Keeping the old sample would turn that
  // jump into a huge speed, which the physics car would then inherit.
  hasLastPosition_ = false;
  impostorVelocity_ = Vector3(0.0f);
  // Lets the car choose a target again at the point it saw last.
  lastPointSeen_.Reset();
  if (carController) carController->SetEnabled(false);
  if (Real) {
    // Puts the physics car back on the parent's origin. MakeItImpostor therefore has to read its
    // world position before calling this method.
    Real->transform().SetLocalPosition(Vector3(0.0f));
    Real->transform().SetLocalRotation(platform::quat::kIdentity);
    Real->SetActive(false);
  }
  if (!Impostor) return;
  Impostor->SetActive(true);
  if (auto* body = Impostor->GetComponent<Rigidbody>()) body->SetIsKinematic(true);
  if (auto* box = Impostor->GetComponent<BoxCollider>()) box->SetIsTrigger(true);
  if (ImpostorCarBody) {
    // A loose body has drifted away from its parent, so its pose and motion are cleared before it
    // is handed back as kinematic.
    ImpostorCarBody->transform().SetLocalPosition(Vector3(0.0f));
    ImpostorCarBody->transform().SetLocalRotation(platform::quat::kIdentity);
    if (auto* body = ImpostorCarBody->GetComponent<Rigidbody>()) {
      body->SetVelocity(Vector3(0.0f));
      body->SetAngularVelocity(Vector3(0.0f));
      body->SetIsKinematic(true);
    }
  }
}

bool CarTrafficVehicle::BodyBox(OrientedBox* box) const {
  // A loose car still uses the impostor's body. If the chosen part is switched off or has no
  // enabled box, the search for a solid box in the base class decides.
  const GameObject* part = mode_ == Mode::kReal ? Real.get() : ImpostorCarBody.get();
  if (part && part->activeInHierarchy()) {
    if (const auto* collider = part->GetComponent<BoxCollider>(); collider && collider->enabled()) {
      *box = WorldBox(*collider);
      return true;
    }
  }
  return GenericTrafficVehicle::BodyBox(box);
}

// A real car fails this because its Impostor is inactive, a loose one because MakeItReal has set
// the flag.
bool CarTrafficVehicle::GetSplineMovementAllowed() const {
  return Impostor && Impostor->activeInHierarchy() && !forceImpostorStoppedIfExists;
}

// Goes to the physics car if there is one and it is allowed, otherwise to a loose body. Calling it
// again in the mode it would lead to changes nothing, so repeated contacts do not restart timers
// or count twice.
void CarTrafficVehicle::MakeItReal(const std::string& reason) {
  if (Real && makeItRealAllowed) {
    if (mode_ == Mode::kReal) return;
    log::Debug("{} becomes real: {}", gameObject()->name(), reason);
    Real->transform().SetLocalPosition(Vector3(0.0f));
    Real->transform().SetLocalRotation(platform::quat::kIdentity);
    Real->SetActive(true);
    if (Impostor) Impostor->SetActive(false);
    if (carController) carController->SetEnabled(true);
    // The physics car carries on at the speed the impostor had.
    if (auto* body = Real->GetComponent<Rigidbody>()) body->SetVelocity(impostorVelocity_);
    mode_ = Mode::kReal;
    realTime_ = 0.0f;
    nextReturnCheck_ = 0.0f;
    if (TrafficStats* stats = Stats()) ++stats->madeReal;
    // Detect normally sets the target at the path points the impostor passes. A car knocked out
    // before its first point takes the nearest point on its path instead.
    if (!AITarget) {
      log::Info("There is no AITarget, searching...");
      if (linkedTrafficVehiclePath) {
        float best = 0.0f;
        const Vector3 here = transform()->position();
        for (const auto& point : linkedTrafficVehiclePath->NormalTrafficVehiclePathPointList) {
          if (!point) continue;
          const float d = platform::Distance(here, point->transform()->position());
          // The first usable point is accepted whatever its distance, since `best` starts at 0;
          // after that, a tie goes to the later point.
          if (!AITarget || d <= best) {
            best = d;
            AITarget = point;
          }
        }
        if (AITarget) totalDistanceToNextTarget = best;
      }
    }
    // The car stays real without a new target; its controller keeps whatever target it had, or
    // stands idle if it had none.
    if (!AITarget) {
      log::Info("No AITarget found");
      return;
    }
    if (carController) carController->SetTarget(AITarget->transform()->position());
    return;
  }
  if (mode_ == Mode::kLoose) return;
  log::Debug("{} becomes a loose body: {}", gameObject()->name(), reason);
  if (Real) Real->SetActive(false);
  // Stops the slot from moving the parent, which would drag the wreck along the curve.
  forceImpostorStoppedIfExists = true;
  if (Impostor) {
    // Only the car body is released; the impostor that carries it stays kinematic, and its volume
    // must not become a solid block in front of the wreck.
    if (auto* body = Impostor->GetComponent<Rigidbody>()) body->SetIsKinematic(true);
    if (auto* box = Impostor->GetComponent<BoxCollider>()) box->SetIsTrigger(true);
  }
  if (ImpostorCarBody) {
    if (auto* box = ImpostorCarBody->GetComponent<BoxCollider>()) box->SetIsTrigger(false);
    Rigidbody* body = ImpostorCarBody->GetComponent<Rigidbody>();
    if (!body) body = ImpostorCarBody->AddComponent<Rigidbody>();
    // Light enough to be flung: the thrower's default sphere weighs 100 kg, 25 times as much.
    body->SetMass(4.0f);
    body->SetIsKinematic(false);
  }
  mode_ = Mode::kLoose;
  restTime_ = 0.0f;
  if (TrafficStats* stats = Stats()) ++stats->madeLoose;
}

void CarTrafficVehicle::ReturnToPoolWhenAtRest(float dt) {
  const Rigidbody* body = ImpostorCarBody ? ImpostorCarBody->GetComponent<Rigidbody>() : nullptr;
  // A missing or kinematic body cannot move by itself and counts as at rest. The same limit serves
  // for metres per second and for spin in radians per second.
  const bool atRest = !body || body->isKinematic() ||
                      (platform::Magnitude(body->velocity()) < restSpeed &&
                       platform::Magnitude(body->angularVelocity()) < restSpeed);
  // Rest has to be unbroken: a wreck nudged after 4.9 of the default 5 seconds starts again from
  // 0.
  restTime_ = atRest ? restTime_ + dt : 0.0f;
  if (restTime_ < timeAtRestBeforeReturnToPool) return;
  // Nothing in a small scene ever leaves the handler's range, so a wreck lying in a lane
  // would hold the cars behind it for good.
  restTime_ = 0.0f;
  log::Debug("{} lay at rest as a loose body; back to its pool", gameObject()->name());
  // The slot gives the car up before it is switched off, so that it can drive on without it.
  if (linkedTrafficVehiclePath && linkedTrafficVehiclePath->TrafficPathSpline) {
    linkedTrafficVehiclePath->TrafficPathSpline->ReleaseVehicle(*this);
  }
  // Makes CanBeEnabled false, so the car stays off until a holder sets the flag again.
  canBeEnabled = false;
  gameObject()->SetActive(false);
  if (TrafficStats* stats = Stats()) ++stats->looseReturned;
}

void CarTrafficVehicle::MakeItImpostor() {
  if (mode_ != Mode::kReal || !Real) return;
  // Position and heading are read first, because moving the parent carries Real along and
  // ImpostorMode then resets its local pose.
  const Vector3 where = Real->transform().position();
  Vector3 heading = Real->transform().forward();
  heading.y = 0.0f;
  // The impostor stands upright, so only the ground heading is kept; a car pointing straight up or
  // down keeps its parent's rotation.
  const platform::Quaternion rotation = platform::SqrMagnitude(heading) > 0.0f
                                            ? platform::quat::LookRotation(heading)
                                            : transform()->rotation();
  transform()->SetPositionAndRotation(where, rotation);
  ImpostorMode();
  canotBeMovedBySplineCounter = 0.0f;
  if (linkedTrafficVehiclePath && linkedTrafficVehiclePath->TrafficPathSpline) {
    // Called after the parent has been moved, so the slot and the car agree on the place where it
    // rejoins the curve.
    linkedTrafficVehiclePath->TrafficPathSpline->ReseatVehicle(*this, where);
  }
  if (TrafficStats* stats = Stats()) ++stats->madeImpostor;
}

void CarTrafficVehicle::Update() {
  GenericTrafficVehicle::Update();
  const float dt = Time::deltaTime();
  firstDetectionTime -= dt;
  if (mode_ == Mode::kImpostor) {
    // Measured over a tenth of a second: a slot moves its car by whole curve samples, so
    // from one frame to the next it may not move at all.
    const Vector3 here = transform()->position();
    // The first frame after a mode change only records a position, as there is nothing to compare
    // it with yet.
    if (!hasLastPosition_) {
      lastPosition_ = here;
      sampleTime_ = 0.0f;
      hasLastPosition_ = true;
    } else if ((sampleTime_ += dt) >= 0.1f) {
      // Divides by the time really elapsed, not by 0.1: 1.2 m covered in 0.12 s gives 10 m/s.
      impostorVelocity_ = (here - lastPosition_) / sampleTime_;
      lastPosition_ = here;
      sampleTime_ = 0.0f;
    }
  }
  if (mode_ == Mode::kLoose) {
    ReturnToPoolWhenAtRest(dt);
    return;
  }
  if (mode_ != Mode::kReal) return;
  realTime_ += dt;
  if (carController && AITarget && carController->Arrived()) {
    // At a point with no successor the old target stays, and the test is repeated on later frames.
    if (TrafficVehiclePathPoint* next = AITarget->GetRandomPathPoint()) {
      AITarget = next;
      carController->SetTarget(next->transform()->position());
      totalDistanceToNextTarget =
          platform::Distance(Real->transform().position(), next->transform()->position());
    }
  }
  // Once calm, a real car near its curve takes up its path again.
  nextReturnCheck_ -= dt;
  if (realTime_ >= timeBeforeReturnToImpostor && nextReturnCheck_ <= 0.0f && Real &&
      linkedTrafficVehiclePath && linkedTrafficVehiclePath->TrafficPathSpline) {
    // Searching the curve for its nearest place runs at most twice a second instead of each frame.
    nextReturnCheck_ = 0.5f;
    float metres = 0.0f;
    TrafficPathSpline& spline = *linkedTrafficVehiclePath->TrafficPathSpline;
    const float length = spline.NearestLength(Real->transform().position(), &metres);
    // The impostor takes up the lane only where no other vehicle stands.
    if (metres < returnToImpostorDistance && spline.IsLaneFreeAt(length, this)) MakeItImpostor();
  }
}

// A car whose wait has run out no longer counts as held, even though lastDetectedThing still names
// the other. The owning vehicles are compared because the thing detected may be just one part of a
// car.
bool CarTrafficVehicle::WaitsFor(const GenericTrafficVehicle& waiting,
                                 const GenericTrafficVehicle& other) {
  if (waiting.CanBeMovedBySpline() || !waiting.lastDetectedThing) return false;
  return waiting.lastDetectedThing->GetComponentInParent<GenericTrafficVehicle>() == &other;
}

bool CarTrafficVehicle::WayClearOf(const GenericTrafficVehicle& other) const {
  OrientedBox way, theirs;
  // Without both boxes nothing shows that the way is clear, so the car does not claim to go first.
  if (!BodyBox(&way) || !other.BodyBox(&theirs)) return false;
  // The car's own body, pushed ahead by its super-brake distance.
  const float ahead = maxDistanceBeforeEnableSuperBrake * 0.5f;
  // Shifting the centre and lengthening the box by the same amount keeps the tail in place. With a
  // half length of 2 and the default 5.5, the box grows from -2..2 to -2..7.5.
  way.centre += way.axes[2] * ahead;
  way.half.z += ahead;
  return !BoxesOverlap(way, theirs);
}

// The order of the tests decides the outcome: path points come before the detection delay so that
// a new car still learns its target, and vehicles and obstacles come before lights and zones.
void CarTrafficVehicle::Detect(Collider& other) {
  GameObject* go = other.gameObject();
  if (!go || other.GetComponentInParent<CarTrafficVehicle>() == this) return;
  if (auto* point = go->GetComponent<TrafficVehiclePathPoint>()) {
    // The trigger repeats its report while the point stays inside; without lastPointSeen_ a new
    // random successor would be drawn each step. Points of other paths are ignored.
    if (point->linkedPath == linkedTrafficVehiclePath && lastPointSeen_.get() != point) {
      lastPointSeen_ = point;
      if (TrafficVehiclePathPoint* next = point->GetRandomPathPoint()) {
        AITarget = next;
        if (carController) carController->SetTarget(next->transform()->position());
        totalDistanceToNextTarget =
            platform::Distance(transform()->position(), next->transform()->position());
      }
    }
    return;
  }
  if (firstDetectionTime > 0.0f) return;
  auto* otherVehicle = other.GetComponentInParent<GenericTrafficVehicle>();
  // Another car's look-ahead volume reports the cars behind it, not ahead of this one.
  if (otherVehicle && other.isTrigger()) return;
  auto stop = [&](GameObject* thing, bool light) {
    lastDetectedThing = thing;
    // Read before the counter is set, so that a stop is counted when a free car becomes held and
    // not again for each repeated report.
    if (CanBeMovedBySpline()) {
      if (TrafficStats* stats = Stats()) ++(light ? stats->redLightStops : stats->obstacleStops);
    }
    canotBeMovedBySplineCounter = timeBeforeContinueInTheSpline;
  };
  auto* otherHandler = go->GetComponent<ImpostorCollisionHandler>();
  if (go->GetComponent<GenericTrafficVehicle>() ||
      (otherHandler && otherHandler->vehicle.get() != this)) {
    // Two cars that meet side on (at a crossing) each see the other and would wait for each
    // other for good; the one whose own way is clear of the other goes first.
    if (otherVehicle && WaitsFor(*otherVehicle, *this) && WayClearOf(*otherVehicle)) return;
    // Reached unless the other car already waits for this one and this car's way misses its body;
    // in that case the return above skips the wait, so this car can go.
    stop(go, false);
    return;
  }
  if (other.GetComponentInParent<TrafficObstacle>() || IsMainCharacter(*go)) {
    stop(go, false);
    return;
  }
  // The test against its own controller keeps the car's physics body from triggering the switch.
  if (auto* controller = other.GetComponentInParent<TrafficCarController>();
      controller && controller != carController.get()) {
    lastDetectedThing = go;
    MakeItReal("a real car touched the impostor");
    return;
  }
  // What only gets recorded does not take the place of what the car is stopped for: the
  // super brake measures the distance to that thing, and to a zone beside it would let the
  // car roll on into the car ahead.
  const bool held = !CanBeMovedBySpline();
  if (auto* light = other.GetComponentInParent<GenericTrafficLightBase>()) {
    // Red stops the car even if something else already holds it, and then replaces that thing as
    // the one to measure to. In any other state the light is merely recorded, and only while the
    // car is free.
    if (light->IsRed()) {
      stop(light->gameObject(), true);
    } else if (!held) {
      lastDetectedThing = light->gameObject();
    }
    return;
  }
  // Zones do not stop the car; they are just noted as the last thing detected.
  if (other.GetComponentInParent<NonStopZone>() || other.GetComponentInParent<ScaryZone>()) {
    if (!held) lastDetectedThing = go;
  }
}

// ---- impostor parts ----

void ImpostorCollisionHandler::OnTriggerStay(Collider& other) {
  if (!vehicle) return;
  if (vehicle->Impostor.get() == gameObject()) {
    vehicle->Detect(other);
  } else {
    // The car's body parts relay only hits: they do not hear the volumes they pass through.
    Component::OnTriggerStay(other);
  }
}

void ImpostorCollisionHandler::OnCollisionEnter(const platform::Collision& collision) {
  GameObject* go = collision.gameObject();
  if (!go || !vehicle) return;
  if (auto* killer = go->GetComponent<GenericTrafficVehicleKiller>()) {
    // The body is switched before the hit is reported, so the hit meets the vehicle in its new
    // mode.
    vehicle->MakeItReal("hit by a vehicle killer");
    vehicle->ReceiveHit(go->transform().position(),
                        platform::Normalized(-collision.relativeVelocity), killer->damage, 100.0f);
    return;
  }
  if (IsMainCharacter(*go) && collision.collider) collision.collider->SetEnabled(false);
}

// ---- killer thrower ----

void TrafficVehicleKillerThrower::Awake() {
  // The spheres are built once and reused, so a throw creates no objects.
  for (int k = 0; k < kSpheres; ++k) {
    GameObject* sphere = platform::CreateGameObject(gameObject()->name() + "_Killer_" + std::to_string(k + 1));
    sphere->AddComponent<platform::SphereCollider>()->SetRadius(0.5f);
    auto* body = sphere->AddComponent<Rigidbody>();
    body->SetMass(sphereMass);
    body->SetCollisionDetectionMode(platform::CollisionDetectionMode::kContinuous);
    sphere->AddComponent<GenericTrafficVehicleKiller>()->damage = killerDamage;
    sphere->AddComponent<platform::MeshRenderer>()->SetShape(platform::PrimitiveType::kSphere);
    sphere->SetActive(false);
    spheres_.emplace_back(sphere);
  }
}

void TrafficVehicleKillerThrower::Throw(const Vector3& origin, const Vector3& direction) {
  if (spheres_.empty()) return;
  GameObject* sphere = spheres_[static_cast<size_t>(next_)].get();
  // Advances before the null test, so a sphere that has been destroyed costs one throw and does
  // not block the ring. The fifth throw takes the first sphere again, even if it is still rolling.
  next_ = (next_ + 1) % static_cast<int>(spheres_.size());
  if (!sphere) return;
  sphere->SetActive(true);
  auto* body = sphere->GetComponent<Rigidbody>();
  sphere->transform().SetPosition(origin);
  body->SetPosition(origin);
  body->SetVelocity(platform::Normalized(direction) * throwSpeed);
  // A reused sphere would otherwise keep the spin of its last flight.
  body->SetAngularVelocity(Vector3(0.0f));
  ++thrown;
}

void TrafficVehicleKillerThrower::Update() {
  if (Input::GetKeyDown(keyToThrow)) Throw(transform()->position(), transform()->forward());
  // The key works with automatic throwing off; everything below belongs to the automatic mode.
  if (autoThrowInterval <= 0.0f) return;
  const float dt = Time::deltaTime();
  const Vector3 from = transform()->position();
  for (const auto& sphere : spheres_) {
    if (sphere && sphere->activeSelf() &&
        platform::SqrMagnitude(sphere->transform().position() - from) >
            autoThrowRange * autoThrowRange) {
      sphere->SetActive(false);
    }
  }
  // The frame after choosing a car: its speed is known, so aim where it will be.
  if (CarTrafficVehicle* car = aimedCar_.get(); car && dt > 0.0f) {
    // Cleared at once, so each choice of a car leads to one throw.
    aimedCar_.Reset();
    // Uses the same 0.8 m lift as aimedFrom_, so it cancels out in the velocity and only raises
    // the aim above the car's origin.
    const Vector3 now = car->transform()->position() + Vector3(0.0f, 0.8f, 0.0f);
    const Vector3 velocity = (now - aimedFrom_) / dt;
    // Flight time comes from the car's present distance, which makes the lead an estimate. At 30 m
    // and 30 m/s it is 1 s: a car doing 10 m/s is aimed at 10 m further on, and about 4.9 m higher
    // for the fall. The lower bound of 1 prevents division by zero.
    const float flight = platform::Distance(from, now) / std::max(1.0f, throwSpeed);
    Vector3 aim = now + velocity * flight;
    aim.y += 0.5f * 9.81f * flight * flight;  // the sphere falls on its way
    Throw(from, aim - from);
    return;
  }
  autoTimer_ -= dt;
  if (autoTimer_ > 0.0f) return;
  // Restarted before the search, so a search that finds no car also waits a full interval before
  // the next.
  autoTimer_ = autoThrowInterval;
  CarTrafficVehicle* best = nullptr;
  float bestDistance = autoThrowRange;
  for (Collider* c : platform::Physics::OverlapSphere(from, autoThrowRange)) {
    auto* car = c->GetComponentInParent<CarTrafficVehicle>();
    // Cars already real or loose are no targets. A car with several colliders may turn up
    // repeatedly, but its distance is the same each time.
    if (!car || car->mode() != CarTrafficVehicle::Mode::kImpostor) continue;
    const float d = platform::Distance(from, car->transform()->position());
    if (d < bestDistance) {
      bestDistance = d;
      best = car;
    }
  }
  if (!best) return;
  // Nothing is thrown yet: a second position, one frame later, is needed to work out the speed.
  aimedCar_ = best;
  aimedFrom_ = best->transform()->position() + Vector3(0.0f, 0.8f, 0.0f);
}

// ---- wheels ----

void CarTrafficVehicleWheelsRotator::Awake() {
  vehicle_ = GetComponentInParent<GenericTrafficVehicle>();
  if (!vehicle_) {
    SetEnabled(false);
    return;
  }
  // Kept as the fixed starting pose: Update builds the rotation from it anew each frame, so
  // rounding errors do not add up.
  baseRotation_ = transform()->localRotation();
}

void CarTrafficVehicleWheelsRotator::Update() {
  GenericTrafficVehicle* vehicle = vehicle_.get();
  if (!vehicle || !vehicle->GetSplineMovementAllowed() || !vehicle->CanBeMovedBySpline()) return;
  // A fixed 2.5 turns per second, independent of the car's speed; at 60 frames per second that is
  // 15 degrees a frame.
  wheelAngle += 900.0f * Time::deltaTime();
  // One subtraction is enough as long as a frame lasts less than 0.4 s, the time of a full turn.
  if (wheelAngle >= 360.0f) wheelAngle -= 360.0f;
  // The rest pose turned about the wheel's own x axis, then (steering) its own y axis: the
  // turns are chained here and the wheel is set once, each product normalised as a turn in
  // place would leave it.
  platform::Quaternion turned =
      glm::normalize(baseRotation_) * platform::quat::AngleAxis(-wheelAngle, platform::vec3::kRight);
  if (forward) {
    turned = glm::normalize(turned) *
             platform::quat::AngleAxis(vehicle->moveDirection.y, platform::vec3::kUp);
  }
  transform()->SetLocalRotation(turned);
}

}  // namespace sandbox
