// The step: gravity and drag, the Bullet step (skipped when the world is still), writing
// poses back, and sleeping objects that did not move.
#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/core/core.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/shapes.h"

namespace platform {

using detail::AngularFactor;
using detail::BodyState;
using detail::ColliderState;
using detail::FromBt;
using detail::Kind;
using detail::LinearFactor;
using detail::PairRecord;
using detail::Proxy;
using detail::ProxyOf;
using detail::ToBt;

void PhysicsWorld::Impl::WakeStandalone(Collider& c) {
  ColliderState& s = c.state();
  if (!s.object || s.proxy.kind == Kind::kStatic) return;
  s.object->forceActivationState(ACTIVE_TAG);
  if (s.awakeListed) return;
  s.awakeListed = true;
  awakeStandalone.push_back(&c);
}

void PhysicsWorld::Impl::SleepStillObjects() {
  for (Collider* c : awakeStandalone) {
    ColliderState& s = c->state();
    s.awakeListed = false;
    // A standalone object has no velocity in Bullet: once the step has seen it where it is, it
    // can sleep at once. Pairs with sleeping or static objects then keep their last contacts.
    if (s.object && s.proxy.kind != Kind::kStatic) s.object->forceActivationState(ISLAND_SLEEPING);
  }
  awakeStandalone.clear();
}

void PhysicsWorld::Impl::SleepIfStill(BodyState& bs) {
  if (bs.kinematicMoved) {
    bs.kinematicMoved = false;  // one more step, so its velocity is measured as zero
  } else if (bs.body->getActivationState() != ISLAND_SLEEPING) {
    bs.body->forceActivationState(ISLAND_SLEEPING);
  }
}

// ---------------------------------------------------------------------------------------------
// The step

namespace {

void WriteBack(Rigidbody& rb, const btTransform& t) {
  BodyState& bs = rb.state();
  rb.transform()->SetPositionAndRotation(FromBt(t.getOrigin()), FromBt(t.getRotation()));
  bs.chainHash = detail::ChainHash(*rb.transform());
  for (Collider* c : bs.children) c->state().chainHash = detail::ChainHash(*c->transform());
}

Quaternion Integrate(const Quaternion& q, const Vector3& w, float dt) {
  const float angle = Magnitude(w) * dt;
  if (angle < 1e-9f) return q;
  return glm::normalize(glm::angleAxis(angle, w / Magnitude(w)) * q);
}

}  // namespace

void PhysicsWorld::Impl::Step(float dt) {
  if (!(dt > 0)) return;
  lastDt = dt;
  Sync(/*beforeStep=*/true);
  resting.assign(bodies.size(), nullptr);
  bool anyAwake = false;  // any Bullet body awake for this step
  for (size_t i = 0; i < bodies.size(); ++i) {
    Rigidbody* rb = bodies[i];
    BodyState& bs = rb->state();
    if (rb->isKinematic()) {
      if (bs.hasMovePosition || bs.hasMoveRotation) {
        Vector3 p = bs.hasMovePosition ? bs.movePosition : rb->transform()->position();
        Quaternion q = bs.hasMoveRotation ? bs.moveRotation : rb->transform()->rotation();
        bs.hasMovePosition = bs.hasMoveRotation = false;
        rb->transform()->SetPositionAndRotation(p, q);
        if (bs.body) bs.body->setWorldTransform(btTransform(ToBt(q), ToBt(p)));  // bounds: the step
        rb->WakeUp();
        bs.chainHash = detail::ChainHash(*rb->transform());
        for (Collider* c : bs.children) c->state().chainHash = detail::ChainHash(*c->transform());
      }
      bs.pendingLinear = bs.pendingAngular = bs.pendingTorqueForce = bs.pendingTorqueImpulse =
          Vector3(0.0f);
      if (bs.body) {
        bs.velocityBeforeStep = FromBt(bs.body->getLinearVelocity());
        anyAwake = anyAwake || bs.body->isActive();
      }
      continue;
    }
    if (bs.hasMovePosition || bs.hasMoveRotation) {
      if (bs.hasMovePosition) rb->SetPosition(bs.movePosition);
      if (bs.hasMoveRotation) rb->SetRotation(bs.moveRotation);
      bs.hasMovePosition = bs.hasMoveRotation = false;
    }
    if (bs.body && bs.body->getActivationState() == ISLAND_SLEEPING) {
      const Vector3 zero(0.0f);
      if (bs.pendingLinear == zero && bs.pendingAngular == zero && bs.pendingTorqueForce == zero &&
          bs.pendingTorqueImpulse == zero) {
        bs.velocityBeforeStep = zero;
        if (bs.wroteAsleep) resting[i] = bs.body.get();
        continue;  // at rest and nothing pushes it: Bullet leaves it where it is
      }
      bs.body->activate(true);
    }
    anyAwake = anyAwake || bs.body != nullptr;
    const RigidbodyConstraints cons = rb->constraints();
    const Vector3 lf = FromBt(LinearFactor(cons));
    const Vector3 af = FromBt(AngularFactor(cons));
    Vector3 v = bs.body ? FromBt(bs.body->getLinearVelocity()) : bs.linearVelocity;
    Vector3 w = bs.body ? FromBt(bs.body->getAngularVelocity()) : bs.angularVelocity;
    bs.velocityBeforeStep = v;
    // Torques to angular velocity through the inverse inertia tensor (1/m without a shape).
    Vector3 torque = bs.pendingTorqueForce * dt + bs.pendingTorqueImpulse;
    Vector3 dw = bs.pendingAngular;
    if (SqrMagnitude(torque) > 0) {
      if (bs.body) {
        bs.body->updateInertiaTensor();
        dw += FromBt(bs.body->getInvInertiaTensorWorld() * ToBt(torque));
      } else {
        dw += torque / rb->mass();
      }
    }
    const Vector3 g = rb->useGravity() ? gravity : Vector3(0.0f);
    v = (v + g * dt + bs.pendingLinear) * std::max(0.0f, 1.0f - rb->drag() * dt);
    w = (w + dw) * std::max(0.0f, 1.0f - rb->angularDrag() * dt);
    v *= lf;
    w *= af;
    bs.pendingLinear = bs.pendingAngular = bs.pendingTorqueForce = bs.pendingTorqueImpulse =
        Vector3(0.0f);
    if (bs.body) {
      bs.body->setLinearVelocity(ToBt(v));
      bs.body->setAngularVelocity(ToBt(w));
    } else {
      // No collider: nothing to collide, integrate here.
      bs.linearVelocity = v;
      bs.angularVelocity = w;
      Transform* t = rb->transform();
      t->SetPositionAndRotation(t->position() + v * dt, Integrate(t->rotation(), w, dt));
      bs.chainHash = detail::ChainHash(*t);
    }
  }
  if (bodies.empty() && pairs.empty() && OnlyScenery()) {
    // Static colliders alone neither move nor touch each other: Bullet has nothing to do.
    ++stepCount;
    return;
  }
  RefreshInterest();  // the step's pair filter asks who listens
  const bool simulate = !NothingToSimulate(anyAwake);
  if (simulate) {
    world->stepSimulation(dt, 0, dt);
    ++simulatedSteps;
    simulatedGeneration = interestGeneration;
  }
  SleepStillObjects();
  // Whether Bullet still holds the whole scene once the poses below are written: nothing moved
  // since Sync walked it, and each body written carries no collider but its own compound
  // children (whose marks WriteBack updates), so nothing else moves with it.
  bool inSync = GameObject::SceneChangeCount() == syncedChanges;
  for (size_t i = 0; i < bodies.size(); ++i) {
    // Asleep before and after with its pose already written: nothing to do, and its component
    // need not come back into the cache.
    if (resting[i] && resting[i]->getActivationState() == ISLAND_SLEEPING) continue;
    Rigidbody* rb = bodies[i];
    BodyState& bs = rb->state();
    if (!bs.body) continue;
    if (rb->isKinematic()) {
      SleepIfStill(bs);
      continue;
    }
    const bool asleep = bs.body->getActivationState() == ISLAND_SLEEPING;
    // Bullet does not move a sleeping body: once written, its transform holds the pose.
    if (!asleep || !bs.wroteAsleep) {
      WriteBack(*rb, bs.body->getWorldTransform());
      inSync = inSync && bs.standalone.empty() && rb->transform()->childCount() == 0;
    }
    bs.wroteAsleep = asleep;
  }
  if (inSync) syncedChanges = GameObject::SceneChangeCount();
  ++stepCount;
  // Left alone, Bullet's contacts and the listeners are as they were: when they made no pair to
  // report last step, they make none now.
  if (simulate || !pairs.empty()) DeliverContacts();
}

bool PhysicsWorld::Impl::NothingToSimulate(bool anyAwake) const {
  if (anyAwake || !awakeStandalone.empty() || interestGeneration != simulatedGeneration) {
    return false;
  }
  // Sleeping objects are left out of Bullet's step, but its broadphase still works through
  // proxies added or moved lately (it moves them between its trees over a few updates, tidies
  // the trees and drops pairs that came apart). Once that is done it has nothing left to do.
  const btDbvtBroadphase& bp = *broadphase;
  for (int stage = 0; stage < btDbvtBroadphase::STAGECOUNT; ++stage) {
    if (bp.m_stageRoots[stage]) return false;
  }
  if (bp.m_sets[0].m_root || bp.m_fixedleft != 0 || bp.m_needcleanup || bp.m_deferedcollide ||
      bp.m_updates_call != 0 || bp.m_updates_done != 0) {
    return false;
  }
  // Only bodies and the moving colliders listed awake are ever woken (scenery never is).
  const btCollisionObjectArray& objects = world->getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) assert(!objects[i]->isActive());
  return true;
}

bool PhysicsWorld::Impl::OnlyScenery() {
  if (!sceneryKnown) {
    onlyScenery = std::all_of(colliders.begin(), colliders.end(), [](Collider* c) {
      const ColliderState& s = c->state();
      return !s.object || s.proxy.kind == Kind::kStatic;
    });
    sceneryKnown = true;
  }
  return onlyScenery;
}

void PhysicsWorld::PhysicsStep(float dt) { impl_->Step(dt); }

}  // namespace platform
