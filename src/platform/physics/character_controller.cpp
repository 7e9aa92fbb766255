// The character mover: sweep-and-slide with Bullet convex sweeps, in three passes (up for the
// step, sideways with sliding, down to the ground), after pushing the capsule out of anything
// it overlaps.
#include "platform/physics/character_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/core.h"
#include "platform/physics/shapes.h"

namespace platform {

using detail::FromBt;
using detail::Proxy;
using detail::ToBt;

namespace {


// What the capsule collides with: solid colliders on layers that collide with its own,
// never its own object or anything below it.
struct MoverFilter {
  const PhysicsWorld::Impl* impl;
  const CharacterController* self;
  int layer;

  // Walks from the candidate up through its parents, so a collider on a child of the controller
  // counts as its own. The controller's parents and siblings do not: a controller parented to a
  // platform still collides with that platform. A null transform gives false.
  bool IsOwn(const Transform* t) const {
    for (; t; t = t->parent()) {
      if (t == self->transform()) return true;
    }
    return false;
  }
  // Objects without a proxy are skipped first, since everything below reads it. The detect flag
  // matters only for other character controllers. A proxy may have no collider, and then its body
  // supplies the transform for the ownership test.
  bool Accept(const btCollisionObject* o) const {
    const auto* p = static_cast<const Proxy*>(o->getUserPointer());
    if (!p || p->trigger || !impl->LayersCollide(layer, p->layer)) return false;
    if (p->collider == self) return false;
    if (p->collider && p->collider->type() == Collider::Type::kCharacter && !p->detect) return false;
    const Transform* t = p->collider ? p->collider->transform() : p->body->transform();
    return !IsOwn(t);
  }
};

// Keeps the nearest acceptable hit and the collider it belongs to. Returning m_closestHitFraction
// unchanged rejects a candidate without shortening the sweep, so a farther surface can still win.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
  // The direction is normalized, so `from` and `to` must differ; Sweep ensures this by adding the
  // positive skin width to its distance.
  SweepCallback(const btVector3& from, const btVector3& to, MoverFilter f)
      : ClosestConvexResultCallback(from, to), filter(f), dir((to - from).normalized()) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.Accept(static_cast<btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    btVector3 n = normalInWorldSpace
                      ? r.m_hitNormalLocal
                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Surfaces parallel to the motion are ignored too. Moving along (1,0,0) over a floor with
    // normal (0,1,0) gives a dot product of 0, so the ground underfoot does not block the sideways
    // pass; a facing wall gives -1 and counts.
    if (n.dot(dir) > -1e-4f) return m_closestHitFraction;  // moving away from it
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = filter.impl->Resolve(r.m_hitCollisionObject, child);
    if (!c) return m_closestHitFraction;
    hit = c;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  MoverFilter filter;
  btVector3 dir;
  Collider* hit = nullptr;
};

struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
  PenetrationCallback(const btCollisionObject* probe, MoverFilter f) : probe(probe), filter(f) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.Accept(static_cast<btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    const float depth = -cp.getDistance();
    // Contacts that merely touch, or overlap by no more than 0.0001, are not counted, so resting
    // against a surface lets Depenetrate finish.
    if (depth <= 1e-4f) return 0;
    // The normal points from object 1 to object 0.
    btVector3 n = w0->getCollisionObject() == probe ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    // Contacts add up to one push: 0.1 out of a floor and 0.2 out of a wall give a single diagonal
    // move.
    push += n * depth;
    ++count;
    return 0;
  }
  const btCollisionObject* probe;
  MoverFilter filter;
  btVector3 push{0, 0, 0};
  int count = 0;
};

// What one sweep met. A null collider means the way was free, and callers test that before reading
// the other fields.
struct PassHit {
  Collider* collider = nullptr;
  Vector3 point{0.0f};
  Vector3 normal{0.0f};
};

class Mover {
 public:
  // Bullet's capsule takes the length between the cap centres, not the full height: height 2 with
  // radius 0.5 gives 1. At height 2 × radius it becomes 0, a sphere.
  Mover(PhysicsWorld::Impl& impl, const CharacterController& cc, float radius, float height,
        float skin)
      : impl_(impl),
        shape_(radius, std::max(0.0f, height - 2 * radius)),
        filter_{&impl, &cc, cc.gameObject()->layer()},
        skin_(skin) {}

  // Moves `pos` along `dir` (unit) by up to `dist`, stopping `skin` short of what it meets.
  // Returns the distance moved; `hit` is filled when something was met.
  float Sweep(Vector3& pos, const Vector3& dir, float dist, PassHit* hit) {
    // Looks one skin width beyond the requested distance so that the gap is kept even from a
    // surface just past the end of the move.
    const float reach = dist + skin_;
    const btVector3 from = ToBt(pos);
    const btVector3 to = ToBt(pos + dir * reach);
    SweepCallback cb(from, to, filter_);
    impl_.world->convexSweepTest(&shape_, btTransform(btQuaternion::getIdentity(), from),
                                 btTransform(btQuaternion::getIdentity(), to), cb);
    if (!cb.hasHit() || !cb.hit) {
      pos += dir * dist;
      return dist;
    }
    const float at = cb.m_closestHitFraction * reach;
    // With dist 0.5 and skin 0.08 the reach is 0.58; a hit at fraction 0.5 lies at 0.29, so the
    // capsule moves 0.21. A surface already closer than the skin gives 0, not a step backwards.
    const float moved = std::clamp(at - skin_, 0.0f, dist);
    pos += dir * moved;
    if (hit) {
      hit->collider = cb.hit;
      hit->point = FromBt(cb.m_hitPointWorld);
      hit->normal = Normalized(FromBt(cb.m_hitNormalWorld));
    }
    return moved;
  }

  // Pushes the capsule out of whatever it overlaps.
  void Depenetrate(Vector3& pos) {
    btCollisionObject probe;
    probe.setCollisionShape(&shape_);
    // Leaving one collider can push the capsule into another, so the test repeats, up to four
    // rounds.
    for (int i = 0; i < 4; ++i) {
      probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(pos)));
      PenetrationCallback cb(&probe, filter_);
      impl_.world->contactTest(&probe, cb);
      if (cb.count == 0) return;
      Vector3 push = FromBt(cb.push);
      const float len = Magnitude(push);
      // Opposing pushes can cancel out, which leaves no direction to move in and nothing to divide
      // by.
      if (len < 1e-5f) return;
      // Each round moves at most 1 metre, however deep the summed overlap is.
      pos += push * (std::min(len, 1.0f) / len);
    }
  }

 private:
  PhysicsWorld::Impl& impl_;
  btCapsuleShape shape_;
  MoverFilter filter_;
  float skin_;
};

}  // namespace

CollisionFlags CharacterController::Move(const Vector3& motion) {
  if (!isActiveAndEnabled() || !state().world) {
    log::Warning("physics: CharacterController.Move on '{}' while the controller is disabled or "
                 "inactive; nothing moves",
                 gameObject()->name());
    return kCollisionNone;
  }
  if (!IsFinite(motion)) {
    log::Error("physics: CharacterController.Move on '{}' with {}: the motion is not finite",
               gameObject()->name(), ToString(motion));
    return flags_;
  }
  PhysicsWorld::Impl& impl = *state().world;
  impl.Flush();
  Transform* t = transform();
  const Vector3 scale = glm::abs(t->lossyScale());
  // The wider horizontal scale sets the radius, and the height is raised to fit it: scale (2,1,3)
  // turns radius 0.5 and height 2 into 1.5 and 3.
  const float r = std::max(1e-3f, radius_ * std::max(scale.x, scale.z));
  const float h = std::max(height_ * scale.y, 2 * r);
  const Vector3 start = t->TransformPoint(center_);
  // The passes move the capsule's centre; this offset converts the result back to the transform's
  // position.
  const Vector3 offset = start - t->position();
  Vector3 pos = start;
  Mover mover(impl, *this, r, h, skinWidth_);

  // Must be read before flags_ is overwritten below: stepping up depends on the ground contact
  // found by the previous Move.
  const bool wasGrounded = isGrounded();
  uint32_t flags = kCollisionNone;
  std::vector<PassHit> hits;
  const float length = Magnitude(motion);
  if (length >= minMoveDistance_) {
    mover.Depenetrate(pos);
    const Vector3 horizontal(motion.x, 0.0f, motion.z);
    const float rise = std::max(motion.y, 0.0f);
    const float fall = std::max(-motion.y, 0.0f);
    const float step = (wasGrounded && stepOffset_ > 0 && Magnitude(horizontal) > 1e-6f) ? stepOffset_ : 0.0f;
    const float cosLimit = std::cos(slopeLimit_ * mathf::kDeg2Rad);

    // Up: the caller's rise plus the step height.
    float stepped = 0.0f;
    if (rise + step > 0) {
      PassHit hit;
      const float up = mover.Sweep(pos, vec3::kUp, rise + step, &hit);
      if (hit.collider) {
        // A ceiling that only limits the step height is still recorded as a hit, but does not set
        // the flag, because the caller asked for no rise.
        if (rise > 0) flags |= kCollisionAbove;
        hits.push_back(hit);
      }
      // The caller's rise is served first, and only the surplus counts as step: rise 0.1 and step
      // 0.3 blocked after 0.25 leave 0.15 to take back on the way down.
      stepped = std::max(0.0f, up - rise);
    }
    // Sideways, sliding along what is met.
    Vector3 remaining = horizontal;
    for (int i = 0; i < 4; ++i) {
      const float len = Magnitude(remaining);
      if (len < 1e-6f) break;
      const Vector3 dir = remaining / len;
      PassHit hit;
      const float moved = mover.Sweep(pos, dir, len, &hit);
      if (!hit.collider) break;
      hits.push_back(hit);
      Vector3 n = hit.normal;
      // At a limit of 45 degrees cosLimit is about 0.707, so a normal with y 0.8 is walkable. Its
      // vertical part is kept, which turns the remaining motion up the slope.
      const bool walkable = n.y >= cosLimit;
      if (!walkable) {
        flags |= kCollisionSides;
        n = Normalized(Vector3(n.x, 0.0f, n.z));  // walls do not lift the character
        // A normal with no usable horizontal part, such as one pointing straight down, offers no
        // direction to slide in.
        if (SqrMagnitude(n) < 0.5f) break;
      }
      remaining = dir * (len - moved);
      // Removes the part heading into the surface. With (0.6,0,0) left and normal
      // (-0.707,0,0.707), the next pass moves along (0.3,0,0.3).
      remaining -= n * Dot(remaining, n);
    }
    // Down: the caller's fall plus the step climbed on the way up.
    if (fall + stepped > 0) {
      PassHit hit;
      // Includes the step height, or the character would stay raised after each stepping move.
      // With fall 0.05 and stepped 0.3 it searches 0.35 downwards, landing on a ledge or back on
      // the floor.
      mover.Sweep(pos, vec3::kDown, fall + stepped, &hit);
      if (hit.collider) {
        // The slope limit is not consulted here, so a steep surface below also counts as ground.
        if (hit.normal.y > 1e-3f) flags |= kCollisionBelow;
        hits.push_back(hit);
      }
    }
    t->SetPosition(pos - offset);
    impl.UpdateStandalonePose(*this);
  } else {
    // A move too short to run keeps the previous flags, so a character standing still remains
    // grounded.
    flags = flags_;
  }
  const float dt = Time::deltaTime();
  // Measured from the actual displacement, including any push out of an overlap; zero when no time
  // passes.
  velocity_ = dt > 0 ? (pos - start) / dt : Vector3(0.0f);
  flags_ = static_cast<CollisionFlags>(flags);

  // Report each surface once per Move, through handles (handlers may destroy things).
  std::vector<Ref<Collider>> reported;
  std::vector<ControllerColliderHit> records;
  for (const PassHit& hit : hits) {
    bool seen = false;
    // The first hit on a collider supplies the reported point and normal; later passes touching it
    // again are dropped.
    for (const auto& r : reported) seen = seen || r.get() == hit.collider;
    if (seen) continue;
    reported.emplace_back(hit.collider);
    ControllerColliderHit record;
    record.controller = this;
    record.collider = hit.collider;
    record.rigidbody = hit.collider->attachedRigidbody();
    record.point = hit.point;
    record.normal = hit.normal;
    record.moveDirection = Normalized(motion);
    record.moveLength = length;
    records.push_back(std::move(record));
  }
  if (!records.empty()) {
    std::vector<Ref<Component>> receivers;
    for (const auto& c : gameObject()->components()) {
      // The receivers are collected before any handler runs, so handlers may change the component
      // list; each handle is tested again just before its call.
      if (c->IsAlive()) receivers.emplace_back(c.get());
    }
    for (const ControllerColliderHit& record : records) {
      for (const Ref<Component>& ref : receivers) {
        if (Component* comp = ref.get()) comp->OnControllerColliderHit(record);
      }
    }
  }
  return flags_;
}

void CharacterController::SetHeight(float h) {
  // Written as a negated comparison so that NaN is rejected too. The height is not checked against
  // the radius here; Move raises it to 2 × radius when needed.
  if (!(h > 0) || !std::isfinite(h)) {
    log::Error("physics: character controller on '{}': height {} must be positive", gameObject()->name(), h);
    return;
  }
  height_ = h;
  ShapeChanged();
}

void CharacterController::SetRadius(float r) {
  if (!(r > 0) || !std::isfinite(r)) {
    log::Error("physics: character controller on '{}': radius {} must be positive", gameObject()->name(), r);
    return;
  }
  radius_ = r;
  ShapeChanged();
}

void CharacterController::SetCenter(const Vector3& c) {
  if (!IsFinite(c)) {
    log::Error("physics: character controller on '{}': center {} is not finite", gameObject()->name(),
               ToString(c));
    return;
  }
  center_ = c;
  ShapeChanged();
}

void CharacterController::SetSlopeLimit(float degrees) {
  if (!(degrees >= 0 && degrees <= 90)) {
    log::Error("physics: character controller on '{}': slope limit {} must lie in 0..90",
               gameObject()->name(), degrees);
    return;
  }
  // Move reads the limit afresh each time, so the shape needs no update.
  slopeLimit_ = degrees;
}

void CharacterController::SetStepOffset(float metres) {
  if (!(metres >= 0) || !std::isfinite(metres)) {
    log::Error("physics: character controller on '{}': step offset {} must be zero or more",
               gameObject()->name(), metres);
    return;
  }
  stepOffset_ = metres;
}

void CharacterController::SetSkinWidth(float metres) {
  // Zero is refused as well, because Sweep relies on the skin to keep its length above zero.
  if (!(metres > 0) || !std::isfinite(metres)) {
    log::Error("physics: character controller on '{}': skin width {} must be positive",
               gameObject()->name(), metres);
    return;
  }
  skinWidth_ = metres;
}

void CharacterController::SetDetectCollisions(bool detect) {
  if (detect == detectCollisions_) return;
  detectCollisions_ = detect;
  ShapeChanged();  // re-placed with the new contact setting
}

}  // namespace platform
