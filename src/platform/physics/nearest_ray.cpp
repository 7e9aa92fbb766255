/*
 * Finds the closest hit along a ray whose collider the caller's rule accepts, either directly or
 * through a cache kept per spot. Both entry points first have Prepare check the arguments and turn
 * them into Bullet end points, then pass a NearestAccepted callback to Cast, which runs the ray
 * test and fills the hit. The cached one adds a step in between: it walks the broadphase over the
 * segment's box with that same callback as filter, and reuses the stored hit when key and
 * candidates match. Prepare must come first, since it flushes the world that the walk and the ray
 * test read.
 */
#include "platform/physics/nearest_ray.h"

#include <algorithm>
#include <cstring>
#include <cmath>

#include "platform/core/core.h"
#include "platform/physics/physics_internal.h"

namespace platform {

using detail::FromBt;
using detail::Proxy;
using detail::ToBt;

namespace {

// Keeps the nearest accepted hit. Bullet reports a hit only when it is nearer than the nearest
// kept so far, so of two hits at one distance the first reported stays, as RaycastAll's stable
// order keeps it first.
struct NearestAccepted : btCollisionWorld::RayResultCallback {
  NearestAccepted(const PhysicsWorld::Impl& impl, LayerMask mask, bool triggers,
                  const std::function<bool(const Collider&)>& accept,
                  const std::function<bool(const GameObject&)>& lookThrough)
      : impl(impl), mask(mask), triggers(triggers), accept(accept), lookThrough(lookThrough) {}

  // Decides from the proxy, before the exact shape test. A group of 0b0001 against a mask of
  // 0b0100 shares no bit, so that object is passed over.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if ((static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask.value) == 0) return false;
    if (!triggers && (proxy->m_collisionFilterMask & kSolidMaskBit) == 0) return false;
    if (!lookThrough) return true;
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const auto* p = o ? static_cast<const Proxy*>(o->getUserPointer()) : nullptr;
    const Component* owner = p ? (p->collider ? static_cast<const Component*>(p->collider)
                                              : static_cast<const Component*>(p->body))
                               : nullptr;
    // An object without an owner is still let through here; Resolve then turns it down when it has
    // no proxy.
    return !owner || !lookThrough(*owner->gameObject());
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = Resolve(r.m_collisionObject, child);
    // A refused hit hands back the fraction unchanged, so the ray is not shortened. If a refused
    // wall at 0.3 moved it, an accepted collider at 0.6 behind it would be lost.
    if (!c || !accept(*c)) return m_closestHitFraction;
    m_collisionObject = r.m_collisionObject;
    m_closestHitFraction = r.m_hitFraction;
    collider = c;
    // Bullet reports a compound's child number in the same field as a mesh's triangle number, so
    // other collider types get -1.
    triangle = c->type() == Collider::Type::kMesh ? child : -1;
    // A local normal needs the object's rotation only, hence the basis without the origin.
    normal = normalInWorldSpace
                 ? r.m_hitNormalLocal
                 : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return m_closestHitFraction;
  }
  // The collider hit, or nullptr when the mask refuses it (a compound's child decides by its
  // own layer; a standalone collider was decided on its proxy).
  Collider* Resolve(const btCollisionObject* o, int child) const {
    const auto* p = static_cast<const Proxy*>(o->getUserPointer());
    if (!p) return nullptr;
    if (p->collider) return p->collider;
    Collider* c = impl.Resolve(o, child);
    if (!c || !mask.Contains(c->gameObject()->layer())) return nullptr;
    return c;
  }

  const PhysicsWorld::Impl& impl;
  LayerMask mask;
  bool triggers;
  // Both rules are held by reference, so the caller's functions must outlive this callback.
  const std::function<bool(const Collider&)>& accept;
  const std::function<bool(const GameObject&)>& lookThrough;
  Collider* collider = nullptr;
  int triangle = -1;
  btVector3 normal{0, 0, 0};
};

}  // namespace

namespace {

// A ray's world and end points, once its arguments passed the checks.
struct PreparedRay {
  PhysicsWorld::Impl* impl = nullptr;
  float maxDistance = 0.0f;
  // Left unset until Prepare returns true.
  btVector3 from, to;
  bool hitTriggers = false;
};

bool Prepare(const Vector3& origin, const Vector3& direction, float maxDistance,
             QueryTriggerInteraction triggers, LayerMask mask, PreparedRay* ray) {
  PhysicsWorld* world = PhysicsWorld::Get();
  if (!world) return false;
  if (!IsFinite(origin) || !IsFinite(direction) || std::isnan(maxDistance)) {
    log::Error("physics: RaycastNearestAccepted from {} along {} (max {}): the ray is not finite",
               ToString(origin), ToString(direction), maxDistance);
    return false;
  }
  // Written as negated comparisons so that a NaN would fail them too. A direction this short has
  // no usable heading to normalize; these rays return false without a log line.
  if (!(Magnitude(direction) > 1e-6f) || !(maxDistance > 0)) return false;
  PhysicsWorld::Impl& impl = world->impl();
  // Comes before the settings and the scenery count are read, so that the cast and the cache check
  // see whatever it changes.
  impl.Flush();
  ray->impl = &impl;
  // An infinite distance passes the NaN check above and is cut to kInfinity here, which keeps the
  // end point finite for ordinary origins.
  ray->maxDistance = std::min(maxDistance, Physics::kInfinity);
  const Vector3 d = Normalized(direction);
  ray->from = ToBt(origin);
  ray->to = ToBt(origin + d * ray->maxDistance);
  ray->hitTriggers = impl.queriesHitTriggers;
  if (triggers == QueryTriggerInteraction::kIgnore) ray->hitTriggers = false;
  if (triggers == QueryTriggerInteraction::kCollide) ray->hitTriggers = true;
  // Recorded before the cast, so a ray later answered from the cache is logged as well.
  if (impl.queryLog) {
    impl.queryLog->push_back({detail::QueryRecord::Type::kClosestRay, ray->from, ray->to, 0.0f,
                              mask.value, ray->hitTriggers});
  }
  return true;
}

bool Cast(const PreparedRay& ray, NearestAccepted& cb, RaycastHit* hit) {
  ray.impl->world->rayTest(ray.from, ray.to, cb);
  if (!cb.collider) return false;
  if (hit) {
    // Worked out as RaycastAll does, so both give the same bits.
    hit->collider = cb.collider;
    hit->rigidbody = cb.collider->attachedRigidbody();
    hit->normal = Normalized(FromBt(cb.normal));
    hit->point = FromBt(ray.from.lerp(ray.to, cb.m_closestHitFraction));
    // The segment is exactly maxDistance long, so the fraction scales straight to a length: 0.25
    // of a 40 unit ray is 10.
    hit->distance = cb.m_closestHitFraction * ray.maxDistance;
    hit->triangleIndex = cb.triangle;
  }
  return true;
}

}  // namespace

bool RaycastNearestAccepted(const Vector3& origin, const Vector3& direction, float maxDistance,
                            LayerMask mask, QueryTriggerInteraction triggers,
                            const std::function<bool(const Collider&)>& accept, RaycastHit* hit,
                            const std::function<bool(const GameObject&)>& lookThrough) {
  PreparedRay ray;
  if (!Prepare(origin, direction, maxDistance, triggers, mask, &ray)) return false;
  NearestAccepted cb(*ray.impl, mask, ray.hitTriggers, accept, lookThrough);
  return Cast(ray, cb, hit);
}

// Compares the floats by their bits, so 0.0 and -0.0 count as different and merely cost a new
// cast. The members are compared one by one because padding after the bool could hold anything.
bool SceneryRayCache::Key::operator==(const Key& o) const {
  return std::memcmp(from, o.from, sizeof from) == 0 && std::memcmp(to, o.to, sizeof to) == 0 &&
         mask == o.mask && triggers == o.triggers;
}

// Counts used entries, since resizing for a high spot number leaves unused ones below it.
size_t SceneryRayCache::size() const {
  return static_cast<size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.used; }));
}

bool RaycastNearestAccepted(SceneryRayCache& cache, size_t spot, const Vector3& origin,
                            const Vector3& direction, float maxDistance, LayerMask mask,
                            QueryTriggerInteraction triggers,
                            const std::function<bool(const Collider&)>& accept, RaycastHit* hit,
                            const std::function<bool(const GameObject&)>& lookThrough) {
  PreparedRay ray;
  if (!Prepare(origin, direction, maxDistance, triggers, mask, &ray)) return false;
  NearestAccepted cb(*ray.impl, mask, ray.hitTriggers, accept, lookThrough);
  const uint64_t components = GameObject::ComponentChangeCount();
  // These three stamps cover the whole cache, so a change in one drops the answers of all spots,
  // while the hit and miss counts carry on.
  if (cache.world_ != ray.impl || cache.scenery_ != ray.impl->sceneryPlacements ||
      cache.components_ != components) {
    cache.entries_.clear();
    cache.world_ = ray.impl;
    cache.scenery_ = ray.impl->sceneryPlacements;
    cache.components_ = components;
  }
  // Everything the ray could be tested against lies in the bounds of its segment; Bullet's ray
  // walk visits them in the same order as this walk over the same tree. Each is known by its
  // Bullet pose and filter group (what the ray meets) and its transform chain (what the rules
  // read: its parents).
  struct Collect : btBroadphaseAabbCallback {
    const NearestAccepted* filter = nullptr;
    std::vector<SceneryRayCache::Candidate> found;
    bool onlyScenery = true;
    bool process(const btBroadphaseProxy* proxy) override {
      // Objects the ray would not test are skipped, so a body outside the mask does not stop the
      // answer from being cached.
      if (!onlyScenery || !filter->needsCollision(const_cast<btBroadphaseProxy*>(proxy))) return true;
      const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      const auto* p = o ? static_cast<const Proxy*>(o->getUserPointer()) : nullptr;
      if (!p || !p->collider || p->kind != detail::Kind::kStatic || p->trigger) {
        onlyScenery = false;
        return true;
      }
      SceneryRayCache::Candidate seen;
      seen.object = o;
      seen.chain = detail::ChainHash(*p->collider->transform());
      seen.group = proxy->m_collisionFilterGroup;
      const btTransform& pose = o->getWorldTransform();
      for (int r = 0; r < 3; ++r) {
        // Row 1, column 2 of the basis lands in slot 5; the origin's y lands in slot 10.
        for (int k = 0; k < 3; ++k) seen.pose[r * 3 + k] = pose.getBasis()[r][k];
        seen.pose[9 + r] = pose.getOrigin()[r];
      }
      found.push_back(seen);
      return true;
    }
  } collect;
  collect.filter = &cb;
  // The end may lie below the start on an axis, so the corners are sorted per component: y from 5
  // to -5 gives lo -5 and hi 5.
  btVector3 lo = ray.from, hi = ray.from;
  lo.setMin(ray.to);
  hi.setMax(ray.to);
  ray.impl->broadphase->aabbTest(lo, hi, collect);
  // The spot's stored entry is left alone here, and can answer again once the ray meets only the
  // same scenery.
  if (!collect.onlyScenery || spot >= SceneryRayCache::kMaxSpots) {
    ++cache.misses_;
    return Cast(ray, cb, hit);
  }
  SceneryRayCache::Key key{};
  for (int i = 0; i < 3; ++i) {
    key.from[i] = ray.from[i];
    key.to[i] = ray.to[i];
  }
  key.mask = mask.value;
  // Stores the resolved setting rather than the enum, so a change of the world's default cannot
  // match an old answer.
  key.triggers = ray.hitTriggers;
  // Must precede taking the reference below, because growing the vector can move its entries. Spot
  // 7 in an empty cache makes eight entries.
  if (spot >= cache.entries_.size()) cache.entries_.resize(spot + 1);
  SceneryRayCache::Entry& entry = cache.entries_[spot];
  // Candidates are compared in walk order, so the same objects found in another order count as a
  // miss.
  if (entry.used && entry.key == key && entry.candidates == collect.found) {
    ++cache.hits_;
    // A remembered miss is an answer too: it returns false and leaves the caller's hit untouched.
    if (entry.found && hit) *hit = entry.hit;
    return entry.found;
  }
  ++cache.misses_;
  entry.used = true;
  entry.key = key;
  entry.candidates = std::move(collect.found);
  // Cast writes into the entry even when the caller passed no hit, so a later call that wants one
  // can be served. After a miss entry.hit may still hold an older result, which is why found
  // guards each read.
  entry.found = Cast(ray, cb, &entry.hit);
  if (entry.found && hit) *hit = entry.hit;
  return entry.found;
}

}  // namespace platform
