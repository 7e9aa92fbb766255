// Colliders and bodies entering and leaving the Bullet world, and the rebuild of a body
// from its colliders.
#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/core/core.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/shapes.h"

namespace platform {

using detail::AngularFactor;
using detail::AtOrigin;
using detail::BodyState;
using detail::ColliderState;
using detail::FromBt;
using detail::Kind;
using detail::LinearFactor;
using detail::PairRecord;
using detail::Proxy;
using detail::ProxyOf;
using detail::ToBt;

namespace {

// Below these speeds (m/s, rad/s) for Bullet's 2 s a body counts as resting and may sleep.
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Structure

void PhysicsWorld::Impl::RegisterCollider(Collider& c) {
  ColliderState& s = c.state();
  // Registering twice would list the collider twice in `colliders`, while UnregisterCollider takes
  // out a single entry.
  if (s.world) return;
  s.world = this;
  colliders.push_back(&c);
  // Nothing enters Bullet here: the next Flush finds the collider's body, builds its shape and
  // places it.
  MarkColliderDirty(c);
}

void PhysicsWorld::Impl::UnregisterCollider(Collider& c) {
  ColliderState& s = c.state();
  sceneryKnown = false;
  ++structureChanges;
  if (s.world != this) return;
  // Must come while `s.world` and the placement fields are still set, since it uses them to take
  // the collider out of Bullet and out of its body's lists.
  RemovePlacement(c);
  ForgetPairs(c.id());
  auto it = std::find(colliders.begin(), colliders.end(), &c);
  if (it != colliders.end()) {
    *it = colliders.back();
    colliders.pop_back();
  }
  if (s.dirty) {
    dirtyColliders.erase(std::remove(dirtyColliders.begin(), dirtyColliders.end(), &c),
                         dirtyColliders.end());
  }
  if (s.awakeListed) {
    awakeStandalone.erase(std::remove(awakeStandalone.begin(), awakeStandalone.end(), &c),
                          awakeStandalone.end());
    s.awakeListed = false;
  }
  s.dirty = false;
  s.world = nullptr;
}

void PhysicsWorld::Impl::RegisterBody(Rigidbody& rb) {
  BodyState& bs = rb.state();
  if (bs.world) return;
  bs.world = this;
  bodies.push_back(&rb);
  MarkBodyDirty(rb);
  // Colliders below it may belong to it now.
  for (Collider* c : rb.gameObject()->GetComponentsInChildren<Collider>()) {
    // Flush calls FindBody again for each of these, which moves a collider placed as scenery into
    // the new body.
    if (c->state().world == this) MarkColliderDirty(*c);
  }
}

void PhysicsWorld::Impl::UnregisterBody(Rigidbody& rb) {
  BodyState& bs = rb.state();
  sceneryKnown = false;
  ++structureChanges;
  if (bs.world != this) return;
  if (bs.body) {
    // The velocities live in the Bullet body, which is destroyed below. Kept here, they let
    // RebuildBody restore the motion of a dynamic body that is registered again.
    bs.linearVelocity = FromBt(bs.body->getLinearVelocity());
    bs.angularVelocity = FromBt(bs.body->getAngularVelocity());
  }
  std::vector<Collider*> attached = bs.children;
  attached.insert(attached.end(), bs.standalone.begin(), bs.standalone.end());
  // The Bullet body goes before the compound is reset below, because it may still point at that
  // shape.
  RemoveBodyFromWorld(rb);
  for (Collider* c : attached) {
    ColliderState& s = c->state();
    if (s.object) {
      world->removeCollisionObject(s.object.get());
      s.object.reset();
    }
    // Clearing the placement by hand makes the later RemovePlacement in Flush return early, so it
    // does not touch this body's lists again.
    s.placed = false;
    s.body = nullptr;
    s.childIndex = -1;
    if (s.world == this) MarkColliderDirty(*c);  // back as static scenery (or to an outer body)
  }
  bs.children.clear();
  bs.standalone.clear();
  bs.compound.reset();
  auto it = std::find(bodies.begin(), bodies.end(), &rb);
  if (it != bodies.end()) {
    *it = bodies.back();
    bodies.pop_back();
  }
  if (bs.dirty) {
    dirtyBodies.erase(std::remove(dirtyBodies.begin(), dirtyBodies.end(), &rb), dirtyBodies.end());
  }
  bs.dirty = false;
  bs.world = nullptr;
}

void PhysicsWorld::Impl::MarkColliderDirty(Collider& c) {
  ColliderState& s = c.state();
  sceneryKnown = false;
  ++structureChanges;
  anyDirty = true;
  // The counters above move on even for a collider already listed; the flag only keeps the list
  // free of duplicates.
  if (s.dirty) return;
  s.dirty = true;
  dirtyColliders.push_back(&c);
}

void PhysicsWorld::Impl::MarkBodyDirty(Rigidbody& rb) {
  BodyState& bs = rb.state();
  sceneryKnown = false;
  ++structureChanges;
  anyDirty = true;
  if (bs.dirty) return;
  bs.dirty = true;
  dirtyBodies.push_back(&rb);
}

void PhysicsWorld::Impl::RemovePlacement(Collider& c) {
  ColliderState& s = c.state();
  sceneryKnown = false;
  ++structureChanges;
  // An unplaced collider has no Bullet object and no entry in a body's lists, so only the counters
  // above change.
  if (!s.placed) return;
  if (s.object) {
    if (s.proxy.kind == Kind::kStatic) ++sceneryPlacements;
    // Needs the object's bounds, so it runs before the object is removed and destroyed. Triggers
    // hold nothing up and wake nobody.
    if (s.proxy.kind == Kind::kStatic && !s.proxy.trigger) WakeBodiesNear(*s.object);  // what rested on it falls
    world->removeCollisionObject(s.object.get());
    s.object.reset();
  }
  if (s.body) {
    BodyState& bs = s.body->state();
    // Zero or more means a child in the body's compound; -1 with a body means a standalone
    // collider that belongs to it.
    if (s.childIndex >= 0) {
      int i = s.childIndex;
      // A body using this shape directly must let go of it now.
      if (bs.direct) {
        if (bs.body) {
          // RebuildBody can read velocities only from an existing Bullet body. This one is
          // destroyed here, so they are saved now or the body would lose its motion.
          bs.linearVelocity = FromBt(bs.body->getLinearVelocity());
          bs.angularVelocity = FromBt(bs.body->getAngularVelocity());
        }
        RemoveBodyFromWorld(*s.body);
        bs.direct = false;
      }
      // A child that Flush has just listed is not in the compound until RebuildBody runs, so its
      // index can lie past the compound's end.
      if (bs.compound && i < bs.compound->getNumChildShapes()) {
        // Bullet moves the last child into the freed slot; mirror that.
        bs.compound->removeChildShapeByIndex(i);
      }
      if (i < static_cast<int>(bs.children.size())) {
        bs.children[i] = bs.children.back();
        bs.children.pop_back();
        // Removing index 1 of A, B, C, D moves D into slot 1 and sets its childIndex to 1. When
        // the last child is removed, `i` equals the new size and nothing needs a new index.
        if (i < static_cast<int>(bs.children.size())) bs.children[i]->state().childIndex = i;
      }
      // Mass distribution, layer bits and the choice of direct shape all depend on the children,
      // so the body is made anew in Flush.
      MarkBodyDirty(*s.body);
    } else {
      bs.standalone.erase(std::remove(bs.standalone.begin(), bs.standalone.end(), &c),
                          bs.standalone.end());
    }
  }
  s.body = nullptr;
  s.childIndex = -1;
  s.placed = false;
}

void PhysicsWorld::Impl::PlaceStandalone(Collider& c, Rigidbody* owner) {
  ColliderState& s = c.state();
  sceneryKnown = false;
  ++structureChanges;
  // Without a usable shape the collider stays registered but unplaced, until something marks it
  // dirty again.
  if (!detail::EnsureShape(c)) return;
  s.object = std::make_unique<btCollisionObject>();
  s.object->setCollisionShape(detail::UsedShape(s));
  Proxy& p = s.proxy;
  // Starts from the defaults so that no owner or kind from an earlier placement remains; with no
  // owner and no character type, the kind stays kStatic.
  p = Proxy{};
  p.collider = &c;
  p.owningBody = owner;
  p.trigger = c.isTrigger();
  p.layer = c.gameObject()->layer();
  if (owner) {
    p.kind = owner->isKinematic() ? Kind::kKinematic : Kind::kDynamic;
  } else if (c.type() == Collider::Type::kCharacter) {
    p.kind = Kind::kKinematic;
    p.detect = static_cast<CharacterController&>(c).detectCollisions();
  }
  // Bullet keeps this raw pointer and ProxyOf reads it back, so the collider's state must stay at
  // its address as long as the object exists.
  s.object->setUserPointer(&s.proxy);
  int flags = 0;
  if (p.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  // Even a dynamic body's trigger is kinematic to Bullet, which must not move it itself; `p.kind`
  // still records what the owner is.
  flags |= p.kind == Kind::kStatic ? btCollisionObject::CF_STATIC_OBJECT
                                   : btCollisionObject::CF_KINEMATIC_OBJECT;
  s.object->setCollisionFlags(flags);
  s.object->setFriction(0.6f);
  s.object->setWorldTransform(detail::ObjectPose(*c.transform()) * s.centerOffset);
  // Static scenery never wakes; moving objects are awake for their first step, then sleep
  // until moved (see SleepStillObjects).
  s.object->setActivationState(ISLAND_SLEEPING);
  // The group is one layer bit: layer 3 gives 8. A solid object's mask is -1 with the top bit set,
  // a trigger's is 0x7FFFFFFF without it.
  world->addCollisionObject(s.object.get(), static_cast<int>(1u << p.layer), SolidMask(p.trigger));
  s.body = owner;
  s.childIndex = -1;
  s.placed = true;
  s.chainHash = detail::ChainHash(*c.transform());
  if (owner) owner->state().standalone.push_back(&c);
  if (p.kind == Kind::kStatic) {
    ++sceneryPlacements;
    // Runs after the object is added, so that the movers it wakes can form pairs with it in the
    // next step.
    WakeMoversNear(*s.object);
  }
  // Returns at once for static objects; others join `awakeStandalone`, which SleepStillObjects
  // empties after the step.
  WakeStandalone(c);
}

void PhysicsWorld::Impl::RemoveBodyFromWorld(Rigidbody& rb) {
  BodyState& bs = rb.state();
  // Bullet's world holds a raw pointer to the body, so it has to be removed there before it is
  // destroyed.
  if (bs.body && bs.inWorld) world->removeRigidBody(bs.body.get());
  bs.body.reset();
  bs.inWorld = false;
}

void PhysicsWorld::Impl::RebuildBody(Rigidbody& rb) {
  BodyState& bs = rb.state();
  // If RemovePlacement has already destroyed the body, the velocities it saved are left as they
  // are.
  if (bs.body) {
    bs.linearVelocity = FromBt(bs.body->getLinearVelocity());
    bs.angularVelocity = FromBt(bs.body->getAngularVelocity());
  }
  RemoveBodyFromWorld(rb);
  const Kind kind = rb.isKinematic() ? Kind::kKinematic : Kind::kDynamic;
  for (Collider* c : bs.standalone) {
    ColliderState& s = c->state();
    if (s.proxy.kind != kind && s.object) {
      s.proxy.kind = kind;
      // Bullet makes a new broadphase proxy with the same filter words, so pairs decided under the
      // old kind are worked out again.
      world->refreshBroadphaseProxy(s.object.get());
    }
  }
  btTransform pose = detail::ObjectPose(*rb.transform());
  btTransform inverse = pose.inverse();
  bs.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(bs.children.size()));
  std::vector<Collider*> kept;
  for (Collider* c : bs.children) {
    ColliderState& s = c->state();
    if (!detail::EnsureShape(*c)) {
      s.placed = false;
      s.body = nullptr;
      s.childIndex = -1;
      continue;
    }
    // The child's pose relative to the body: with the body at x = 2 and the collider at x = 5,
    // both unrotated and without an offset, it is x = 3.
    btTransform local = inverse * detail::ObjectPose(*c->transform()) * s.centerOffset;
    // Indices count only the children kept, to match the compound's order, which Resolve and
    // RemovePlacement rely on. If B of A, B, C has no shape, C goes from 2 to 1.
    s.childIndex = static_cast<int>(kept.size());
    s.chainHash = detail::ChainHash(*c->transform());
    bs.compound->addChildShape(local, detail::UsedShape(s));
    kept.push_back(c);
  }
  bs.children = std::move(kept);
  bs.chainHash = detail::ChainHash(*rb.transform());
  if (bs.children.empty()) {
    bs.compound.reset();
    return;  // integrated by us without Bullet until it gets a collider
  }
  // Bullet takes zero mass as immovable, so forces and contacts do not push a kinematic body.
  const float mass = kind == Kind::kKinematic ? 0.0f : rb.mass();
  btCollisionShape* shape = bs.compound.get();
  bs.direct = false;
  if (bs.children.size() == 1) {
    if (AtOrigin(bs.compound->getChildTransform(0))) {
      // The compound is still kept with its one child, but the Bullet body points at the
      // collider's own shape. RemovePlacement therefore has to destroy the body before that shape
      // may change.
      shape = bs.compound->getChildShape(0);
      bs.direct = true;
    }
  }
  btVector3 inertia(0, 0, 0);
  if (mass > 0) shape->calculateLocalInertia(mass, inertia);
  // There is no motion state: Step reads the pose straight from the body's world transform.
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
  info.m_friction = 0.6f;
  info.m_restitution = 0.0f;
  // Step applies drag itself, so damping in Bullet would slow the body twice.
  info.m_linearDamping = 0.0f;
  info.m_angularDamping = 0.0f;
  info.m_startWorldTransform = pose;
  bs.body = std::make_unique<btRigidBody>(info);
  bs.proxy = Proxy{};
  bs.proxy.body = &rb;
  bs.proxy.owningBody = &rb;
  bs.proxy.kind = kind;
  bs.proxy.layer = rb.gameObject()->layer();
  bs.body->setUserPointer(&bs.proxy);
  if (kind == Kind::kKinematic) {
    bs.body->setCollisionFlags(bs.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
  }
  // Dynamic bodies may sleep once at rest (see Rigidbody::IsSleeping); kinematic ones sleep
  // one step after code stops moving them (SleepIfStill), and wake when moved.
  if (kind == Kind::kKinematic) {
    // The first step's SleepIfStill only clears this flag; the second puts the body to sleep if it
    // has not moved again.
    bs.kinematicMoved = true;
  } else {
    bs.body->setSleepingThresholds(kSleepLinear, kSleepAngular);
  }
  bs.body->setFlags(0);  // no gyroscopic term: frozen axes stay frozen
  // Bullet measures a kinematic body's velocity from this pose to its current one; equal poses
  // make it start at zero.
  bs.body->setInterpolationWorldTransform(pose);
  // A body on layer 0 with a child on layer 3 gets 1 | 8 = 9, so a query for either layer reaches
  // it. The mask is always solid because Flush places triggers standalone.
  uint32_t layers = 1u << bs.proxy.layer;
  for (Collider* c : bs.children) layers |= 1u << c->gameObject()->layer();
  world->addRigidBody(bs.body.get(), static_cast<int>(layers), SolidMask(false));
  // Bullet files a massless body as static scenery and puts it to sleep: awake for its first
  // steps instead, like a kinematic body just moved.
  if (kind == Kind::kKinematic) bs.body->forceActivationState(ACTIVE_TAG);
  ++bodyBuilds;
  // Has to follow addRigidBody, which gives a dynamic body the world's gravity. Step adds gravity
  // to the velocity itself.
  bs.body->setGravity(btVector3(0, 0, 0));
  bs.body->setDamping(0, 0);
  bs.body->setLinearFactor(LinearFactor(rb.constraints()));
  bs.body->setAngularFactor(AngularFactor(rb.constraints()));
  if (rb.collisionDetectionMode() == CollisionDetectionMode::kContinuous) {
    btVector3 mn, mx;
    shape->getAabb(btTransform::getIdentity(), mn, mx);
    btVector3 ext = mx - mn;
    // The thinnest side sets both values: 0.4 m gives a motion threshold of 0.1 and a swept radius
    // of 0.16. The floor of 0.01 keeps the threshold above zero, which would turn continuous
    // collision off.
    float smallest = std::max(0.01f, std::min({ext.x(), ext.y(), ext.z()}));
    bs.body->setCcdMotionThreshold(smallest * 0.25f);
    bs.body->setCcdSweptSphereRadius(smallest * 0.4f);
  }
  if (kind == Kind::kDynamic) {
    // Masked by the constraints, so speed kept from before an axis was frozen does not return on
    // that axis.
    bs.body->setLinearVelocity(ToBt(bs.linearVelocity) * LinearFactor(rb.constraints()));
    bs.body->setAngularVelocity(ToBt(bs.angularVelocity) * AngularFactor(rb.constraints()));
  }
  bs.inWorld = true;
}

void PhysicsWorld::Impl::Flush() {
  if (!anyDirty && !refreshAllProxies) return;
  // Placing a collider can dirty bodies, rebuilding a body can dirty nothing else; loop until
  // both lists are empty.
  while (anyDirty) {
    // Cleared before the lists are swapped out, so a mark made during this pass starts another
    // one, and the loops below never walk a list that is growing.
    anyDirty = false;
    std::vector<Collider*> cs;
    cs.swap(dirtyColliders);
    for (Collider* c : cs) {
      ColliderState& s = c->state();
      s.dirty = false;
      if (s.world != this) continue;
      Rigidbody* want = FindBody(*c);
      // Comes before EnsureShape, which may replace a shape that the old body or compound still
      // points at.
      RemovePlacement(*c);
      const bool mesh = c->type() == Collider::Type::kMesh;
      if (want && !c->isTrigger() && !mesh) {
        if (!detail::EnsureShape(*c)) continue;
        BodyState& bs = want->state();
        s.body = want;
        s.childIndex = static_cast<int>(bs.children.size());
        s.placed = true;
        bs.children.push_back(c);
        MarkBodyDirty(*want);
      } else if (want && mesh && !want->isKinematic()) {
        log::Error("physics: mesh collider on '{}' belongs to the dynamic body of '{}'; moving "
                   "bodies need box, sphere or capsule colliders, so it is left out",
                   c->gameObject()->name(), want->gameObject()->name());
      } else {
        // Reached by colliders without a body, by the non-mesh triggers of a body, and by meshes
        // of a kinematic body, which follow it as separate objects.
        PlaceStandalone(*c, want);
      }
    }
    std::vector<Rigidbody*> bs;
    bs.swap(dirtyBodies);
    // Bodies come after all colliders of the pass, so a body that gained ten colliders is rebuilt
    // once.
    for (Rigidbody* rb : bs) {
      rb->state().dirty = false;
      if (rb->state().world == this) RebuildBody(*rb);
    }
  }
  if (refreshAllProxies) {
    refreshAllProxies = false;
    btCollisionObjectArray& objects = world->getCollisionObjectArray();
    // Done after the loop above, so objects placed in this same Flush are covered too.
    for (int i = 0; i < objects.size(); ++i) world->refreshBroadphaseProxy(objects[i]);
    for (Collider* c : colliders) WakeStandalone(*c);  // their new pairs are worked out once
  }
}

}  // namespace platform
