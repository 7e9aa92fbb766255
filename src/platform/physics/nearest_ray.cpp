#include "platform/physics/nearest_ray.h"

#include <algorithm>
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

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if ((static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask.value) == 0) return false;
    if (!triggers && (proxy->m_collisionFilterMask & kSolidMaskBit) == 0) return false;
    if (!lookThrough) return true;
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const auto* p = o ? static_cast<const Proxy*>(o->getUserPointer()) : nullptr;
    const Component* owner = p ? (p->collider ? static_cast<const Component*>(p->collider)
                                              : static_cast<const Component*>(p->body))
                               : nullptr;
    return !owner || !lookThrough(*owner->gameObject());
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = Resolve(r.m_collisionObject, child);
    if (!c || !accept(*c)) return m_closestHitFraction;
    m_collisionObject = r.m_collisionObject;
    m_closestHitFraction = r.m_hitFraction;
    collider = c;
    triangle = c->type() == Collider::Type::kMesh ? child : -1;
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
  const std::function<bool(const Collider&)>& accept;
  const std::function<bool(const GameObject&)>& lookThrough;
  Collider* collider = nullptr;
  int triangle = -1;
  btVector3 normal{0, 0, 0};
};

}  // namespace

bool RaycastNearestAccepted(const Vector3& origin, const Vector3& direction, float maxDistance,
                            LayerMask mask, QueryTriggerInteraction triggers,
                            const std::function<bool(const Collider&)>& accept, RaycastHit* hit,
                            const std::function<bool(const GameObject&)>& lookThrough) {
  PhysicsWorld* world = PhysicsWorld::Get();
  if (!world) return false;
  if (!IsFinite(origin) || !IsFinite(direction) || std::isnan(maxDistance)) {
    log::Error("physics: RaycastNearestAccepted from {} along {} (max {}): the ray is not finite",
               ToString(origin), ToString(direction), maxDistance);
    return false;
  }
  if (!(Magnitude(direction) > 1e-6f) || !(maxDistance > 0)) return false;
  PhysicsWorld::Impl& impl = world->impl();
  impl.Flush();
  maxDistance = std::min(maxDistance, Physics::kInfinity);
  const Vector3 d = Normalized(direction);
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + d * maxDistance);
  bool hitTriggers = impl.queriesHitTriggers;
  if (triggers == QueryTriggerInteraction::kIgnore) hitTriggers = false;
  if (triggers == QueryTriggerInteraction::kCollide) hitTriggers = true;
  NearestAccepted cb(impl, mask, hitTriggers, accept, lookThrough);
  if (impl.queryLog) {
    impl.queryLog->push_back(
        {detail::QueryRecord::Type::kClosestRay, from, to, 0.0f, mask.value, hitTriggers});
  }
  impl.world->rayTest(from, to, cb);
  if (!cb.collider) return false;
  if (hit) {
    // Worked out as RaycastAll does, so both give the same bits.
    hit->collider = cb.collider;
    hit->rigidbody = cb.collider->attachedRigidbody();
    hit->normal = Normalized(FromBt(cb.normal));
    hit->point = FromBt(from.lerp(to, cb.m_closestHitFraction));
    hit->distance = cb.m_closestHitFraction * maxDistance;
    hit->triangleIndex = cb.triangle;
  }
  return true;
}

}  // namespace platform
