// Ray casts, sphere casts and overlaps, and the static facade.
#include <algorithm>
#include <cmath>

#include "platform/core/core.h"
#include "platform/physics/shapes.h"

namespace platform {

using detail::FromBt;
using detail::Proxy;
using detail::ToBt;

namespace {


// Filters a query in two stages: AcceptProxy runs on broadphase proxies before any shape is
// tested, and Accept runs on each reported hit to find the collider behind it. The callbacks below
// keep a copy of this struct. It borrows impl, so it must not outlive the world.
struct QueryFilter {
  const PhysicsWorld::Impl* impl;
  LayerMask mask;
  bool triggers;

  // Decided on the broadphase proxy alone (layer bits and the solid bit), like raw Bullet.
  bool AcceptProxy(const btBroadphaseProxy* proxy) const {
    // The group holds layer bits, so one shared bit is enough: group 0b0100 passes mask 0b0110 and
    // fails mask 0b0011. A compound that passes here can still have a single child turned down in
    // Accept.
    if ((static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask.value) == 0) return false;
    // An object without the solid bit counts as a trigger, and passes only if the query asked for
    // triggers.
    return triggers || (proxy->m_collisionFilterMask & kSolidMaskBit) != 0;
  }
  // The collider hit, or nullptr when the mask rejects it.
  Collider* Accept(const btCollisionObject* o, int child) const {
    const auto* p = static_cast<const Proxy*>(o->getUserPointer());
    // Objects that carry no Proxy in their user pointer are skipped, so they can never be reported
    // as hits.
    if (!p) return nullptr;
    if (p->collider) return p->collider;  // the proxy test covered it
    Collider* c = impl->Resolve(o, child);  // compound: the child's own layer decides
    if (!c || !mask.Contains(c->gameObject()->layer())) return nullptr;
    return c;
  }
};

// Turns the per-call choice into a plain bool. An explicit ignore or collide wins; only kUseGlobal
// reaches the world's own setting at the end.
bool HitTriggers(const PhysicsWorld::Impl& impl, QueryTriggerInteraction q) {
  switch (q) {
    case QueryTriggerInteraction::kIgnore: return false;
    case QueryTriggerInteraction::kCollide: return true;
    case QueryTriggerInteraction::kUseGlobal: break;
  }
  return impl.queriesHitTriggers;
}

// Keeps the nearest accepted hit. Bullet's base class tracks fraction, point and normal, while hit
// and triangle are updated beside them, so all of them describe the same hit.
struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
  ClosestRay(const btVector3& from, const btVector3& to, QueryFilter f)
      : ClosestRayResultCallback(from, to), filter(f) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.AcceptProxy(proxy);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // Bullet puts the triangle number here for a mesh and the child number for a compound. A
    // simple shape has no shape info and gives -1.
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = filter.Accept(r.m_collisionObject, child);
    // Returning the fraction unchanged leaves the ray at its present length, so a rejected
    // collider does not hide what lies behind it. With a rejected hit at 0.2 and an accepted one
    // at 0.6, the result is the one at 0.6.
    if (!c) return m_closestHitFraction;
    hit = c;
    // Only a mesh reports a triangle. For other colliders the number may be a compound's child
    // index, which callers must not see as a triangle.
    triangle = c->type() == Collider::Type::kMesh ? child : -1;
    // The base call stores the hit and returns its fraction, which shortens the ray so that Bullet
    // drops anything farther away.
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  QueryFilter filter;
  Collider* hit = nullptr;
  int triangle = -1;
};

// Collects every accepted hit instead of the nearest. It never lowers m_closestHitFraction, so the
// ray keeps its full length; hits arrive in Bullet's order and RaycastAll sorts them.
struct AllRay : btCollisionWorld::RayResultCallback {
  AllRay(const btVector3& from, const btVector3& to, float length, QueryFilter f)
      : from(from), to(to), length(length), filter(f) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.AcceptProxy(proxy);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = filter.Accept(r.m_collisionObject, child);
    if (!c) return m_closestHitFraction;
    m_collisionObject = r.m_collisionObject;
    RaycastHit h;
    h.collider = c;
    h.rigidbody = c->attachedRigidbody();
    // A normal given in the object's local space is turned by the object's basis only, because a
    // direction must not pick up the translation.
    btVector3 n = normalInWorldSpace
                      ? r.m_hitNormalLocal
                      : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    h.normal = Normalized(FromBt(n));
    // The fraction runs from 0 at the start to 1 at the end. From (0,0,0) to (10,0,0), a fraction
    // of 0.3 gives the point (3,0,0) and the distance 3.
    h.point = FromBt(from.lerp(to, r.m_hitFraction));
    h.distance = r.m_hitFraction * length;
    h.triangleIndex = c->type() == Collider::Type::kMesh ? child : -1;
    hits.push_back(std::move(h));
    return m_closestHitFraction;
  }
  btVector3 from, to;
  float length;
  QueryFilter filter;
  std::vector<RaycastHit> hits;
};

// The sweep counterpart of ClosestRay: a rejected hit leaves the sweep length alone, an accepted
// one shortens it through the base class. It keeps no triangle number.
struct ClosestSweep : btCollisionWorld::ClosestConvexResultCallback {
  ClosestSweep(const btVector3& from, const btVector3& to, QueryFilter f)
      : ClosestConvexResultCallback(from, to), filter(f) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.AcceptProxy(proxy);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = filter.Accept(r.m_hitCollisionObject, child);
    if (!c) return m_closestHitFraction;
    hit = c;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  QueryFilter filter;
  Collider* hit = nullptr;
};

// Gathers the colliders touching a probe object. Bullet reports contact points, so one collider
// may turn up several times and is kept once, in the order first seen.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  OverlapCallback(const btCollisionObject* probe, QueryFilter f) : probe(probe), filter(f) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.AcceptProxy(proxy);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                           const btCollisionObjectWrapper* w1, int, int i1) override {
    // Bullet can report points where the shapes are near but still apart, with a positive
    // distance. Those are dropped; exact touching, at distance 0, counts as overlap.
    if (cp.getDistance() > 0) return 0;
    // The probe can be on either side of the pair. The other object and its child index must come
    // from the same side, or Accept would look up the wrong child.
    const bool probeFirst = w0->getCollisionObject() == probe;
    const btCollisionObject* other = probeFirst ? w1->getCollisionObject() : w0->getCollisionObject();
    Collider* c = filter.Accept(other, probeFirst ? i1 : i0);
    if (c && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
    return 0;
  }
  const btCollisionObject* probe;
  QueryFilter filter;
  std::vector<Collider*> found;
};

// Appends the query to the log when one is attached. Callers do this just before the test, so
// misses are recorded too, while queries refused by the argument checks are not.
void Note(const PhysicsWorld::Impl& impl, detail::QueryRecord::Type type, const btVector3& from,
          const btVector3& to, float radius, const QueryFilter& filter) {
  if (impl.queryLog) impl.queryLog->push_back({type, from, to, radius, filter.mask.value, filter.triggers});
}

// Shared gate for the ray and sphere casts. Non-finite vectors and a NaN distance are logged as
// errors, but an infinite distance is allowed through.
bool CheckRay(const char* what, const Vector3& origin, const Vector3& direction, float maxDistance) {
  if (!IsFinite(origin) || !IsFinite(direction) || std::isnan(maxDistance)) {
    log::Error("physics: {} from {} along {} (max {}): the ray is not finite", what,
               ToString(origin), ToString(direction), maxDistance);
    return false;
  }
  // A near-zero direction or a distance of zero or less is a silent miss, not an error. It also
  // keeps Normalized from being given a vector with no usable length.
  return Magnitude(direction) > 1e-6f && maxDistance > 0;
}

}  // namespace

// Finds the nearest hit. The hit argument may be null when only the yes or no answer matters, and
// it is written only when the result is true.
bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit,
                           float maxDistance, LayerMask mask, QueryTriggerInteraction triggers) {
  if (!CheckRay("Raycast", origin, direction, maxDistance)) return false;
  // Flush comes before the Bullet world is read, and after the argument check, so a refused ray
  // does no work on the world.
  impl_->Flush();
  // The capped distance places the end point and later turns the hit fraction back into a length,
  // so both uses must see the same value.
  maxDistance = std::min(maxDistance, Physics::kInfinity);
  // The direction need not be a unit vector: (0,0,5) with a maxDistance of 10 ends 10 units away,
  // not 50.
  const Vector3 d = Normalized(direction);
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + d * maxDistance);
  ClosestRay cb(from, to, QueryFilter{impl_.get(), mask, HitTriggers(*impl_, triggers)});
  Note(*impl_, detail::QueryRecord::Type::kClosestRay, from, to, 0.0f, cb.filter);
  impl_->world->rayTest(from, to, cb);
  if (!cb.hasHit() || !cb.hit) return false;
  if (hit) {
    hit->collider = cb.hit;
    hit->rigidbody = cb.hit->attachedRigidbody();
    hit->point = FromBt(cb.m_hitPointWorld);
    hit->normal = Normalized(FromBt(cb.m_hitNormalWorld));
    // A hit at fraction 0.25 of a 20 unit ray is at distance 5.
    hit->distance = cb.m_closestHitFraction * maxDistance;
    hit->triangleIndex = cb.triangle;
  }
  return true;
}

// Returns one entry per reported hit, nearest first, or an empty list for a refused ray. A mesh
// may appear more than once, as Bullet reports its triangles separately.
std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& direction,
                                                 float maxDistance, LayerMask mask,
                                                 QueryTriggerInteraction triggers) {
  if (!CheckRay("RaycastAll", origin, direction, maxDistance)) return {};
  impl_->Flush();
  maxDistance = std::min(maxDistance, Physics::kInfinity);
  const Vector3 d = Normalized(direction);
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + d * maxDistance);
  AllRay cb(from, to, maxDistance, QueryFilter{impl_.get(), mask, HitTriggers(*impl_, triggers)});
  Note(*impl_, detail::QueryRecord::Type::kAllRays, from, to, 0.0f, cb.filter);
  impl_->world->rayTest(from, to, cb);
  // Distances are only known once the test has ended, so sorting comes last. The stable sort keeps
  // Bullet's order for hits at equal distance.
  std::stable_sort(cb.hits.begin(), cb.hits.end(),
                   [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  // The list is a member of a local, which the language does not move by itself on return; without
  // std::move it would be copied.
  return std::move(cb.hits);
}

bool PhysicsWorld::SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                              RaycastHit* hit, float maxDistance, LayerMask mask,
                              QueryTriggerInteraction triggers) {
  if (!CheckRay("SphereCast", origin, direction, maxDistance)) return false;
  // Written as a negated comparison so that NaN, which fails every comparison, is refused along
  // with negative radii.
  if (!(radius >= 0) || !std::isfinite(radius)) {
    log::Error("physics: SphereCast with radius {}: the radius must be zero or more", radius);
    return false;
  }
  // A radius this small is handled as a plain ray. Such a cast is therefore logged as a ray and
  // can fill in triangleIndex, which a real sweep sets to -1.
  if (radius < 1e-5f) return Raycast(origin, direction, hit, maxDistance, mask, triggers);
  impl_->Flush();
  maxDistance = std::min(maxDistance, Physics::kInfinity);
  const Vector3 d = Normalized(direction);
  btSphereShape sphere(radius);
  // Both poses have the same identity rotation, so the sphere only slides along the line and does
  // not turn.
  const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  const btTransform to(btQuaternion::getIdentity(), ToBt(origin + d * maxDistance));
  ClosestSweep cb(from.getOrigin(), to.getOrigin(),
                  QueryFilter{impl_.get(), mask, HitTriggers(*impl_, triggers)});
  Note(*impl_, detail::QueryRecord::Type::kSphereSweep, from.getOrigin(), to.getOrigin(), radius, cb.filter);
  impl_->world->convexSweepTest(&sphere, from, to, cb);
  if (!cb.hasHit() || !cb.hit) return false;
  if (hit) {
    hit->collider = cb.hit;
    hit->rigidbody = cb.hit->attachedRigidbody();
    hit->point = FromBt(cb.m_hitPointWorld);
    hit->normal = Normalized(FromBt(cb.m_hitNormalWorld));
    // This is how far the sphere's centre travels, not the distance to the contact point. A sphere
    // of radius 1 sent straight at a wall 10 away stops after about 9, while the point lies on the
    // wall.
    hit->distance = cb.m_closestHitFraction * maxDistance;
    hit->triangleIndex = -1;
  }
  return true;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vector3& center, float radius,
                                                   LayerMask mask, QueryTriggerInteraction triggers) {
  if (!IsFinite(center) || !(radius >= 0) || !std::isfinite(radius)) {
    log::Error("physics: OverlapSphere at {} with radius {}: centre and radius must be finite "
               "and the radius zero or more",
               ToString(center), radius);
    return {};
  }
  impl_->Flush();
  // A zero radius is raised to a tiny one, so the probe still has a volume to test. The query log
  // keeps the radius as the caller gave it.
  btSphereShape sphere(std::max(radius, 1e-4f));
  // The probe lives on the stack and is never added to the world. It needs only a shape and a
  // pose, and both it and the sphere must last until contactTest returns.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  OverlapCallback cb(&probe, QueryFilter{impl_.get(), mask, HitTriggers(*impl_, triggers)});
  Note(*impl_, detail::QueryRecord::Type::kSphereOverlap, ToBt(center), ToBt(center), radius, cb.filter);
  impl_->world->contactTest(&probe, cb);
  return std::move(cb.found);
}

// ---------------------------------------------------------------------------------------------
// Facade

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                      LayerMask mask, QueryTriggerInteraction triggers) {
  // With no world the facade's queries report no hit. This overload passes a null hit, so only the
  // answer is worked out.
  PhysicsWorld* w = PhysicsWorld::Get();
  return w && w->Raycast(origin, direction, nullptr, maxDistance, mask, triggers);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance, LayerMask mask, QueryTriggerInteraction triggers) {
  // The caller's hit keeps its old contents when the result is false, so the return value must be
  // checked first.
  PhysicsWorld* w = PhysicsWorld::Get();
  return w && w->Raycast(origin, direction, &hit, maxDistance, mask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction,
                                            float maxDistance, LayerMask mask,
                                            QueryTriggerInteraction triggers) {
  PhysicsWorld* w = PhysicsWorld::Get();
  return w ? w->RaycastAll(origin, direction, maxDistance, mask, triggers) : std::vector<RaycastHit>{};
}

bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                         RaycastHit& hit, float maxDistance, LayerMask mask,
                         QueryTriggerInteraction triggers) {
  PhysicsWorld* w = PhysicsWorld::Get();
  return w && w->SphereCast(origin, radius, direction, &hit, maxDistance, mask, triggers);
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& center, float radius, LayerMask mask,
                                              QueryTriggerInteraction triggers) {
  PhysicsWorld* w = PhysicsWorld::Get();
  return w ? w->OverlapSphere(center, radius, mask, triggers) : std::vector<Collider*>{};
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
  // With no world the setting is dropped, not stored for a later one.
  if (PhysicsWorld* w = PhysicsWorld::Get()) w->IgnoreLayerCollision(a, b, ignore);
}
bool Physics::GetIgnoreLayerCollision(int a, int b) {
  PhysicsWorld* w = PhysicsWorld::Get();
  return w && w->GetIgnoreLayerCollision(a, b);
}
Vector3 Physics::gravity() {
  PhysicsWorld* w = PhysicsWorld::Get();
  // Without a world callers still get a usable downward gravity; a SetGravity call made at that
  // time has no effect on it.
  return w ? w->gravity() : Vector3(0, -9.81f, 0);
}
void Physics::SetGravity(const Vector3& g) {
  if (PhysicsWorld* w = PhysicsWorld::Get()) w->SetGravity(g);
}
bool Physics::queriesHitTriggers() {
  PhysicsWorld* w = PhysicsWorld::Get();
  // The answer without a world is true, unlike the facade's other yes or no calls, which fall back
  // to false.
  return !w || w->queriesHitTriggers();
}
void Physics::SetQueriesHitTriggers(bool hit) {
  if (PhysicsWorld* w = PhysicsWorld::Get()) w->SetQueriesHitTriggers(hit);
}
void Physics::SyncTransforms() {
  if (PhysicsWorld* w = PhysicsWorld::Get()) w->SyncTransforms();
}

}  // namespace platform
