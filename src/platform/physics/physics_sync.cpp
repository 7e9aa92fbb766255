// Transforms moved by code carried into Bullet, and the waking of objects near scenery that
// moved, appeared or went away.
#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/core/core.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/shapes.h"

namespace platform {

using detail::AtOrigin;
using detail::BodyState;
using detail::ColliderState;
using detail::FromBt;
using detail::Kind;
using detail::PairRecord;
using detail::Proxy;
using detail::ProxyOf;
using detail::ToBt;

void PhysicsWorld::Impl::UpdateStandalonePose(Collider& c) {
  ColliderState& s = c.state();
  if (!s.object) return;
  const bool scenery = s.proxy.kind == Kind::kStatic && !s.proxy.trigger;
  if (scenery) WakeBodiesNear(*s.object);  // where it was
  s.object->setWorldTransform(detail::ObjectPose(*c.transform()) * s.centerOffset);
  world->updateSingleAabb(s.object.get());
  if (scenery) WakeBodiesNear(*s.object);  // and where it is
  s.chainHash = detail::ChainHash(*c.transform());
  if (s.proxy.kind == Kind::kStatic) WakeMoversNear(*s.object);
  WakeStandalone(c);
}

void PhysicsWorld::Impl::WakeBodiesNear(const btCollisionObject& object) {
  if (!object.getBroadphaseHandle()) return;
  const btVector3& lo = object.getBroadphaseHandle()->m_aabbMin;
  const btVector3& hi = object.getBroadphaseHandle()->m_aabbMax;
  for (Rigidbody* rb : bodies) {
    btRigidBody* body = rb->state().body.get();
    if (!body || body->getActivationState() != ISLAND_SLEEPING || !body->getBroadphaseHandle()) continue;
    const btBroadphaseProxy* h = body->getBroadphaseHandle();
    // A little margin: a body resting on the collider touches its bounds.
    const btVector3 m(0.05f, 0.05f, 0.05f);
    if (TestAabbAgainstAabb2(lo - m, hi + m, h->m_aabbMin, h->m_aabbMax)) body->activate(true);
  }
}

void PhysicsWorld::Impl::WakeMoversNear(const btCollisionObject& object) {
  const btBroadphaseProxy* handle = object.getBroadphaseHandle();
  if (!handle) return;
  struct Waker : btBroadphaseAabbCallback {
    PhysicsWorld::Impl* impl = nullptr;
    bool process(const btBroadphaseProxy* proxy) override {
      auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
      const Proxy* p = ProxyOf(o);
      if (!p || p->kind == Kind::kStatic || o->isActive()) return true;
      // Sleeping dynamic bodies keep their own wake rules (solid scenery moved, see
      // WakeBodiesNear): waking one would move it.
      if (p->collider) {
        impl->WakeStandalone(*p->collider);
      } else if (p->body && p->kind == Kind::kKinematic) {
        p->body->WakeUp();  // sleeps again after the next step
      }
      return true;
    }
  } waker;
  waker.impl = this;
  broadphase->aabbTest(handle->m_aabbMin, handle->m_aabbMax, waker);
}

void PhysicsWorld::Impl::Sync(bool beforeStep) {
  Flush();
  // Nothing in the scene moved or changed layer since the last walk: Bullet already holds it.
  const uint64_t changes = GameObject::SceneChangeCount();
  if (changes == syncedChanges) return;
  syncedChanges = changes;
  for (Collider* c : colliders) {
    ColliderState& s = c->state();
    if (!s.object) continue;
    const int layer = c->gameObject()->layer();
    if (layer != s.proxy.layer) {
      s.proxy.layer = layer;
      s.object->getBroadphaseHandle()->m_collisionFilterGroup = static_cast<int>(1u << layer);
      world->refreshBroadphaseProxy(s.object.get());
      WakeStandalone(*c);  // its new pairs are worked out once
    }
    if (detail::ChainHash(*c->transform()) == s.chainHash) continue;
    if (detail::ScaleChanged(*c)) {
      MarkColliderDirty(*c);
      continue;
    }
    UpdateStandalonePose(*c);
  }
  for (Rigidbody* rb : bodies) {
    BodyState& bs = rb->state();
    if (!bs.body) continue;
    const int layer = rb->gameObject()->layer();
    if (layer != bs.proxy.layer) {
      bs.proxy.layer = layer;
      MarkBodyDirty(*rb);  // rebuilt with the new filter words
    }
    const Transform* own = rb->transform();
    const uint64_t h = detail::ChainHash(*own);
    const bool moved = h != bs.chainHash;
    if (moved) {
      btTransform pose = detail::ObjectPose(*rb->transform());
      bs.body->setWorldTransform(pose);
      if (!rb->isKinematic()) bs.body->setInterpolationWorldTransform(pose);
      bs.chainHash = h;
      rb->WakeUp();
    }
    bool childMoved = false;
    btTransform inverse;
    for (size_t i = 0; i < bs.children.size(); ++i) {
      Collider* c = bs.children[i];
      ColliderState& s = c->state();
      if (!(bs.body->getBroadphaseHandle()->m_collisionFilterGroup & (1 << c->gameObject()->layer()))) {
        MarkBodyDirty(*rb);
      }
      const uint64_t hc = c->transform() == own ? h : detail::ChainHash(*c->transform());
      if (hc == s.chainHash) continue;
      if (detail::ScaleChanged(*c)) {
        MarkColliderDirty(*c);
        continue;
      }
      if (bs.direct) {
        // The body moved with its collider (a kinematic part carried by its parent): its new
        // pose is set above. Only a collider that left the body's origin needs the body
        // rebuilt as a compound.
        if (c->transform() == rb->transform() ||
            AtOrigin(detail::ObjectPose(*rb->transform()).inverse() * detail::ObjectPose(*c->transform()) *
                     s.centerOffset)) {
          s.chainHash = hc;
        } else {
          MarkColliderDirty(*c);
        }
        continue;
      }
      if (!childMoved) inverse = detail::ObjectPose(*rb->transform()).inverse();
      childMoved = true;
      btTransform local = inverse * detail::ObjectPose(*c->transform()) * s.centerOffset;
      bs.compound->updateChildTransform(static_cast<int>(i), local, false);
      s.chainHash = hc;
    }
    if (childMoved) {
      bs.compound->recalculateLocalAabb();
      rb->WakeUp();
    }
    // A step refreshes the bounds of awake bodies (a moved one was just woken); queries need
    // them now.
    if ((moved || childMoved) && !beforeStep) world->updateSingleAabb(bs.body.get());
  }
  Flush();
}

}  // namespace platform
