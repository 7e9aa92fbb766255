// The Bullet world behind the physics layer: structure (colliders and bodies entering and
// leaving), transform sync, the step with the engine's drag rule, and contact delivery.
#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/core/core.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/shapes.h"

namespace platform {

using detail::BodyState;
using detail::ColliderState;
using detail::FromBt;
using detail::Kind;
using detail::PairRecord;
using detail::Proxy;
using detail::ToBt;

namespace detail {

uint64_t ChainHash(const Transform& t) { return t.worldVersion(); }

btTransform ObjectPose(const Transform& t) {
  return btTransform(ToBt(t.rotation()), ToBt(t.position()));
}

}  // namespace detail

namespace {

constexpr float kTouchDistance = 0.005f;  // contact points farther apart than this are not touching
// Below these speeds (m/s, rad/s) for Bullet's 2 s a body counts as resting and may sleep.
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;

uint64_t PairKey(uint64_t a, uint64_t b) {
  if (a > b) std::swap(a, b);
  return (a << 32) | (b & 0xFFFFFFFFull);
}

const Proxy* ProxyOf(const btCollisionObject* o) {
  return o ? static_cast<const Proxy*>(o->getUserPointer()) : nullptr;
}

}  // namespace

// Bullet's dispatcher with the engine's pair filter in its near callback (see PairCallback).
class ListeningDispatcher : public btCollisionDispatcher {
 public:
  ListeningDispatcher(btCollisionConfiguration* config, const PhysicsWorld::Impl* impl);
  const PhysicsWorld::Impl* impl() const { return impl_; }

 private:
  const PhysicsWorld::Impl* impl_;
};

class LayerFilter : public btOverlapFilterCallback {
 public:
  explicit LayerFilter(const PhysicsWorld::Impl* impl) : impl_(impl) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const Proxy* a = ProxyOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    const Proxy* b = ProxyOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    return a && b && impl_->PairAllowed(*a, *b);
  }

 private:
  const PhysicsWorld::Impl* impl_;
};

// ---------------------------------------------------------------------------------------------
// Construction

PhysicsWorld::Impl::Impl() {
  dispatcher = std::make_unique<ListeningDispatcher>(&config, this);
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(),
                                                    solver.get(), &config);
  // Gravity and drag are applied by us before each step (the engine's damping rule).
  world->setGravity(btVector3(0, 0, 0));
  world->setForceUpdateAllAabbs(false);
  filter = std::make_unique<LayerFilter>(this);
  broadphase->getOverlappingPairCache()->setOverlapFilterCallback(filter.get());
  for (uint32_t& row : layerMatrix) row = 0xFFFFFFFFu;
}

PhysicsWorld::Impl::~Impl() {
  // Components may outlive the world (the engine can drop systems before objects): take
  // everything out of Bullet and cut the components loose.
  for (Collider* c : colliders) {
    ColliderState& s = c->state();
    if (s.object) world->removeCollisionObject(s.object.get());
    s.object.reset();
    s.placed = false;
    s.body = nullptr;
    s.childIndex = -1;
    s.world = nullptr;
    s.dirty = false;
  }
  for (Rigidbody* rb : bodies) {
    BodyState& bs = rb->state();
    if (bs.body && bs.inWorld) world->removeRigidBody(bs.body.get());
    bs.body.reset();
    bs.compound.reset();
    bs.children.clear();
    bs.standalone.clear();
    bs.inWorld = false;
    bs.world = nullptr;
    bs.dirty = false;
  }
  world.reset();
  solver.reset();
  broadphase.reset();
  dispatcher.reset();
  filter.reset();
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::Get() {
  if (!Engine::HasCurrent()) {
    log::Error("physics: no engine is running; the physics world is unavailable");
    return nullptr;
  }
  Engine& engine = Engine::Current();
  if (auto* w = engine.GetSystem<PhysicsWorld>()) return w;
  return &engine.AddSystem<PhysicsWorld>();
}

// ---------------------------------------------------------------------------------------------
// Rules

bool PhysicsWorld::Impl::PairAllowed(const Proxy& a, const Proxy& b) const {
  const Rigidbody* ba = a.body ? a.body : a.owningBody;
  const Rigidbody* bb = b.body ? b.body : b.owningBody;
  if (ba && ba == bb) return false;  // parts of one body never touch each other
  if (a.collider && a.collider == b.collider) return false;
  if (!a.detect || !b.detect) return false;
  if (!LayersCollide(a.layer, b.layer)) return false;
  if (a.trigger || b.trigger) return a.kind != Kind::kStatic || b.kind != Kind::kStatic;
  return a.kind == Kind::kDynamic || b.kind == Kind::kDynamic;
}

Collider* PhysicsWorld::Impl::Resolve(const btCollisionObject* object, int childIndex) const {
  const Proxy* p = ProxyOf(object);
  if (!p) return nullptr;
  if (p->collider) return p->collider;
  if (!p->body) return nullptr;
  const BodyState& bs = p->body->state();
  if (childIndex >= 0 && childIndex < static_cast<int>(bs.children.size())) {
    return bs.children[childIndex];
  }
  return bs.children.size() == 1 ? bs.children[0] : nullptr;
}

Rigidbody* PhysicsWorld::Impl::FindBody(const Collider& c) const {
  if (c.type() == Collider::Type::kCharacter) return nullptr;
  for (const Transform* t = c.transform(); t; t = t->parent()) {
    Rigidbody* rb = t->gameObject()->GetComponent<Rigidbody>();
    if (rb && rb->state().world == this) return rb;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Structure

void PhysicsWorld::Impl::RegisterCollider(Collider& c) {
  ColliderState& s = c.state();
  if (s.world) return;
  s.world = this;
  colliders.push_back(&c);
  MarkColliderDirty(c);
}

void PhysicsWorld::Impl::UnregisterCollider(Collider& c) {
  ColliderState& s = c.state();
  sceneryKnown = false;
  ++structureChanges;
  if (s.world != this) return;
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
    if (c->state().world == this) MarkColliderDirty(*c);
  }
}

void PhysicsWorld::Impl::UnregisterBody(Rigidbody& rb) {
  BodyState& bs = rb.state();
  sceneryKnown = false;
  ++structureChanges;
  if (bs.world != this) return;
  if (bs.body) {
    bs.linearVelocity = FromBt(bs.body->getLinearVelocity());
    bs.angularVelocity = FromBt(bs.body->getAngularVelocity());
  }
  std::vector<Collider*> attached = bs.children;
  attached.insert(attached.end(), bs.standalone.begin(), bs.standalone.end());
  RemoveBodyFromWorld(rb);
  for (Collider* c : attached) {
    ColliderState& s = c->state();
    if (s.object) {
      world->removeCollisionObject(s.object.get());
      s.object.reset();
    }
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
  if (!s.placed) return;
  if (s.object) {
    if (s.proxy.kind == Kind::kStatic) ++sceneryPlacements;
    if (s.proxy.kind == Kind::kStatic && !s.proxy.trigger) WakeBodiesNear(*s.object);  // what rested on it falls
    world->removeCollisionObject(s.object.get());
    s.object.reset();
  }
  if (s.body) {
    BodyState& bs = s.body->state();
    if (s.childIndex >= 0) {
      int i = s.childIndex;
      // A body using this shape directly must let go of it now.
      if (bs.direct) {
        if (bs.body) {
          bs.linearVelocity = FromBt(bs.body->getLinearVelocity());
          bs.angularVelocity = FromBt(bs.body->getAngularVelocity());
        }
        RemoveBodyFromWorld(*s.body);
        bs.direct = false;
      }
      if (bs.compound && i < bs.compound->getNumChildShapes()) {
        // Bullet moves the last child into the freed slot; mirror that.
        bs.compound->removeChildShapeByIndex(i);
      }
      if (i < static_cast<int>(bs.children.size())) {
        bs.children[i] = bs.children.back();
        bs.children.pop_back();
        if (i < static_cast<int>(bs.children.size())) bs.children[i]->state().childIndex = i;
      }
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
  if (!detail::EnsureShape(c)) return;
  s.object = std::make_unique<btCollisionObject>();
  s.object->setCollisionShape(detail::UsedShape(s));
  Proxy& p = s.proxy;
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
  s.object->setUserPointer(&s.proxy);
  int flags = 0;
  if (p.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  flags |= p.kind == Kind::kStatic ? btCollisionObject::CF_STATIC_OBJECT
                                   : btCollisionObject::CF_KINEMATIC_OBJECT;
  s.object->setCollisionFlags(flags);
  s.object->setFriction(0.6f);
  s.object->setWorldTransform(detail::ObjectPose(*c.transform()) * s.centerOffset);
  // Static scenery never wakes; moving objects are awake for their first step, then sleep
  // until moved (see SleepStillObjects).
  s.object->setActivationState(ISLAND_SLEEPING);
  world->addCollisionObject(s.object.get(), static_cast<int>(1u << p.layer), SolidMask(p.trigger));
  s.body = owner;
  s.childIndex = -1;
  s.placed = true;
  s.chainHash = detail::ChainHash(*c.transform());
  if (owner) owner->state().standalone.push_back(&c);
  if (p.kind == Kind::kStatic) {
    ++sceneryPlacements;
    WakeMoversNear(*s.object);
  }
  WakeStandalone(c);
}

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

void PhysicsWorld::Impl::RemoveBodyFromWorld(Rigidbody& rb) {
  BodyState& bs = rb.state();
  if (bs.body && bs.inWorld) world->removeRigidBody(bs.body.get());
  bs.body.reset();
  bs.inWorld = false;
}

namespace {

btVector3 LinearFactor(RigidbodyConstraints c) {
  return btVector3(HasFlag(c, RigidbodyConstraints::kFreezePositionX) ? 0 : 1,
                   HasFlag(c, RigidbodyConstraints::kFreezePositionY) ? 0 : 1,
                   HasFlag(c, RigidbodyConstraints::kFreezePositionZ) ? 0 : 1);
}
btVector3 AngularFactor(RigidbodyConstraints c) {
  return btVector3(HasFlag(c, RigidbodyConstraints::kFreezeRotationX) ? 0 : 1,
                   HasFlag(c, RigidbodyConstraints::kFreezeRotationY) ? 0 : 1,
                   HasFlag(c, RigidbodyConstraints::kFreezeRotationZ) ? 0 : 1);
}

// A collider pose (in body space) that lets the body use the collider's shape directly.
bool AtOrigin(const btTransform& local) {
  return local.getOrigin().length2() < 1e-10f &&
         local.getRotation().angleShortestPath(btQuaternion::getIdentity()) < 1e-5f;
}

}  // namespace

void PhysicsWorld::Impl::RebuildBody(Rigidbody& rb) {
  BodyState& bs = rb.state();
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
    btTransform local = inverse * detail::ObjectPose(*c->transform()) * s.centerOffset;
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
  const float mass = kind == Kind::kKinematic ? 0.0f : rb.mass();
  btCollisionShape* shape = bs.compound.get();
  bs.direct = false;
  if (bs.children.size() == 1) {
    if (AtOrigin(bs.compound->getChildTransform(0))) {
      shape = bs.compound->getChildShape(0);
      bs.direct = true;
    }
  }
  btVector3 inertia(0, 0, 0);
  if (mass > 0) shape->calculateLocalInertia(mass, inertia);
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
  info.m_friction = 0.6f;
  info.m_restitution = 0.0f;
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
    bs.kinematicMoved = true;
  } else {
    bs.body->setSleepingThresholds(kSleepLinear, kSleepAngular);
  }
  bs.body->setFlags(0);  // no gyroscopic term: frozen axes stay frozen
  bs.body->setInterpolationWorldTransform(pose);
  uint32_t layers = 1u << bs.proxy.layer;
  for (Collider* c : bs.children) layers |= 1u << c->gameObject()->layer();
  world->addRigidBody(bs.body.get(), static_cast<int>(layers), SolidMask(false));
  // Bullet files a massless body as static scenery and puts it to sleep: awake for its first
  // steps instead, like a kinematic body just moved.
  if (kind == Kind::kKinematic) bs.body->forceActivationState(ACTIVE_TAG);
  ++bodyBuilds;
  bs.body->setGravity(btVector3(0, 0, 0));
  bs.body->setDamping(0, 0);
  bs.body->setLinearFactor(LinearFactor(rb.constraints()));
  bs.body->setAngularFactor(AngularFactor(rb.constraints()));
  if (rb.collisionDetectionMode() == CollisionDetectionMode::kContinuous) {
    btVector3 mn, mx;
    shape->getAabb(btTransform::getIdentity(), mn, mx);
    btVector3 ext = mx - mn;
    float smallest = std::max(0.01f, std::min({ext.x(), ext.y(), ext.z()}));
    bs.body->setCcdMotionThreshold(smallest * 0.25f);
    bs.body->setCcdSweptSphereRadius(smallest * 0.4f);
  }
  if (kind == Kind::kDynamic) {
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
    anyDirty = false;
    std::vector<Collider*> cs;
    cs.swap(dirtyColliders);
    for (Collider* c : cs) {
      ColliderState& s = c->state();
      s.dirty = false;
      if (s.world != this) continue;
      Rigidbody* want = FindBody(*c);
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
        PlaceStandalone(*c, want);
      }
    }
    std::vector<Rigidbody*> bs;
    bs.swap(dirtyBodies);
    for (Rigidbody* rb : bs) {
      rb->state().dirty = false;
      if (rb->state().world == this) RebuildBody(*rb);
    }
  }
  if (refreshAllProxies) {
    refreshAllProxies = false;
    btCollisionObjectArray& objects = world->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) world->refreshBroadphaseProxy(objects[i]);
    for (Collider* c : colliders) WakeStandalone(*c);  // their new pairs are worked out once
  }
}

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

void PhysicsWorld::Impl::ForgetPairs(uint64_t colliderId) {
  for (auto it = pairs.begin(); it != pairs.end();) {
    const uint64_t lo = it->first & 0xFFFFFFFFull;
    const uint64_t hi = it->first >> 32;
    if (lo == colliderId || hi == colliderId) {
      it = pairs.erase(it);
    } else {
      ++it;
    }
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

// ---------------------------------------------------------------------------------------------
// Contacts

namespace {

enum class Phase { kEnter, kStay, kExit };

Vector3 VelocityOf(const Collider& c) {
  const ColliderState& s = c.state();
  if (c.type() == Collider::Type::kCharacter) {
    return static_cast<const CharacterController&>(c).velocity();
  }
  if (!s.body) return Vector3(0.0f);
  const BodyState& bs = s.body->state();
  return bs.velocityBeforeStep;
}

struct ContactEvent {
  Phase phase;
  bool trigger;
  Ref<Collider> self;
  Ref<Collider> other;
  std::vector<ContactPoint> contacts;
};

// The physics components themselves never handle contacts; skipping them spares building
// the call records for objects that only carry a body and colliders.
bool MayHandleContacts(Component* c) {
  return c->IsAlive() && !dynamic_cast<Collider*>(c) && !dynamic_cast<Rigidbody*>(c);
}

bool AnyReceiver(const GameObject* go, detail::ReceiverCache& cache) {
  if (cache.version != go->componentsVersion()) {
    cache.version = go->componentsVersion();
    cache.list.clear();
    for (const auto& c : go->components()) {
      if (MayHandleContacts(c.get())) cache.list.push_back(c.get());
    }
    cache.any = !cache.list.empty();
  }
  return cache.any;
}

// Whether a component in `cache` may still take trigger calls (or collision calls).
bool AnyTaker(const GameObject* go, detail::ReceiverCache& cache, bool trigger) {
  if (!AnyReceiver(go, cache)) return false;
  for (const Component* r : cache.list) {
    if (trigger ? r->MayTakeTriggerCalls() : r->MayTakeCollisionCalls()) return true;
  }
  return false;
}

// Whether a trigger call (or a collision call) on this collider would reach a component that
// takes it.
bool Interested(const Collider& c, bool trigger) {
  if (AnyTaker(c.gameObject(), c.state().receivers, trigger)) return true;
  Rigidbody* body = c.state().body;
  return body && body->gameObject() != c.gameObject() &&
         AnyTaker(body->gameObject(), body->state().receivers, trigger);
}

void CollectReceivers(Collider& self, std::vector<Ref<Component>>& out) {
  out.clear();
  GameObject* go = self.gameObject();
  detail::ReceiverCache& own = self.state().receivers;
  AnyReceiver(go, own);
  for (Component* c : own.list) out.emplace_back(c);
  Rigidbody* body = self.attachedRigidbody();
  if (body && body->gameObject() != go) {
    detail::ReceiverCache& carrier = body->state().receivers;
    AnyReceiver(body->gameObject(), carrier);
    for (Component* c : carrier.list) out.emplace_back(c);
  }
}

void Deliver(const ContactEvent& e, std::vector<Ref<Component>>& receivers) {
  Collider* self = e.self.get();
  Collider* other = e.other.get();
  if (!self || !other) return;
  CollectReceivers(*self, receivers);
  if (receivers.empty()) return;
  if (e.trigger) {
    for (const Ref<Component>& r : receivers) {
      Component* comp = r.get();
      Collider* o = e.other.get();
      if (!comp || !o) continue;
      switch (e.phase) {
        case Phase::kEnter: comp->OnTriggerEnter(*o); break;
        case Phase::kStay: comp->OnTriggerStay(*o); break;
        case Phase::kExit: comp->OnTriggerExit(*o); break;
      }
    }
    return;
  }
  Collision collision;
  collision.collider = other;
  collision.rigidbody = other->attachedRigidbody();
  collision.gameObjectRef = other->gameObject();
  collision.relativeVelocity = VelocityOf(*other) - VelocityOf(*self);
  collision.contacts = e.contacts;
  for (const Ref<Component>& r : receivers) {
    Component* comp = r.get();
    if (!comp) continue;
    switch (e.phase) {
      case Phase::kEnter: comp->OnCollisionEnter(collision); break;
      case Phase::kStay: comp->OnCollisionStay(collision); break;
      case Phase::kExit: comp->OnCollisionExit(collision); break;
    }
  }
}

// Whether a trigger call (or a collision call) on any collider behind Bullet's object `o` would
// reach a component that takes it. Worked out once per `generation` (see
// PhysicsWorld::Impl::interestGeneration) and kept in the object's spare user indices, which the
// step has just brought into the cache: index 2 the generation (low 31 bits; a new object's -1
// never matches), index 3 the answers (bit 0 triggers, bit 1 collisions).
bool Listened(const btCollisionObject* o, uint64_t generation, bool trigger) {
  const int tag = static_cast<int>(generation & 0x7FFFFFFFull);
  const int want = trigger ? 1 : 2;
  if (o->getUserIndex2() == tag) return (o->getUserIndex3() & want) != 0;
  int answers = 0;
  const auto note = [&answers](const Collider& c) {
    if (!(answers & 1) && Interested(c, true)) answers |= 1;
    if (!(answers & 2) && Interested(c, false)) answers |= 2;
  };
  if (const Proxy* p = ProxyOf(o)) {
    if (p->collider) {
      note(*p->collider);
    } else if (p->body) {
      for (const Collider* c : p->body->state().children) {
        note(*c);
        if (answers == 3) break;
      }
    }
  }
  auto* mutableObject = const_cast<btCollisionObject*>(o);  // ours: every object in the world is
  mutableObject->setUserIndex2(tag);
  mutableObject->setUserIndex3(answers);
  return (answers & want) != 0;
}

// Marks a broadphase pair whose contacts were dropped because nobody listened to it.
constexpr int kUnheardPair = 1;

void DropAlgorithm(btBroadphasePair& pair, btCollisionDispatcher& dispatcher) {
  if (!pair.m_algorithm) return;
  pair.m_algorithm->~btCollisionAlgorithm();  // releases its manifolds
  dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
  pair.m_algorithm = nullptr;
}

// Bullet's narrow phase for one pair, whether or not either side is awake.
void Collide(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  btCollisionObjectWrapper w0(nullptr, o0->getCollisionShape(), o0, o0->getWorldTransform(), -1, -1);
  btCollisionObjectWrapper w1(nullptr, o1->getCollisionShape(), o1, o1->getWorldTransform(), -1, -1);
  if (!pair.m_algorithm) {
    pair.m_algorithm = dispatcher.findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
  }
  if (!pair.m_algorithm) return;
  btManifoldResult result(&w0, &w1);
  pair.m_algorithm->processCollision(&w0, &w1, info, &result);
}

// A trigger pair has no effect on motion, only on contact calls: when neither side has a
// component that could take them, Bullet need not work it out at all (its contacts are
// dropped). Once someone listens again it is worked out in that very step, even between two
// sleeping objects, so the calls start as if it had been followed all along.
void PairCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                  const btDispatcherInfo& info) {
  auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  // Only triggers lack a contact response: solid pairs go straight to Bullet.
  if (o0->hasContactResponse() && o1->hasContactResponse()) {
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    return;
  }
  const Proxy* p0 = ProxyOf(o0);
  const Proxy* p1 = ProxyOf(o1);
  if (p0 && p1 && (p0->trigger || p1->trigger)) {
    const uint64_t generation =
        static_cast<ListeningDispatcher&>(dispatcher).impl()->interestGeneration;
    if (!Listened(o0, generation, true) && !Listened(o1, generation, true)) {
      DropAlgorithm(pair, dispatcher);
      pair.m_internalTmpValue = kUnheardPair;
      return;
    }
    if (pair.m_internalTmpValue == kUnheardPair) {
      pair.m_internalTmpValue = 0;
      if (!o0->isActive() && !o1->isActive()) {
        Collide(pair, dispatcher, info);
        return;
      }
    }
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

std::vector<ContactPoint> Flipped(const std::vector<ContactPoint>& in) {
  std::vector<ContactPoint> out = in;
  for (ContactPoint& p : out) {
    std::swap(p.thisCollider, p.otherCollider);
    p.normal = -p.normal;
  }
  return out;
}

}  // namespace

ListeningDispatcher::ListeningDispatcher(btCollisionConfiguration* config,
                                         const PhysicsWorld::Impl* impl)
    : btCollisionDispatcher(config), impl_(impl) {
  setNearCallback(&PairCallback);
}

void PhysicsWorld::Impl::RefreshInterest() {
  const uint64_t components = GameObject::ComponentChangeCount();
  const uint64_t calls = Component::ContactCallChangeCount();
  if (components != interestComponents || structureChanges != interestStructure ||
      calls != interestCalls) {
    interestComponents = components;
    interestStructure = structureChanges;
    interestCalls = calls;
    ++interestGeneration;  // what each proxy knew about its listeners may be out of date
  }
}

void PhysicsWorld::Impl::DeliverContacts() {
  std::unordered_map<uint64_t, PairRecord>& current = scratchPairs;
  current.clear();
  RefreshInterest();
  const int n = dispatcher->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    const Proxy* p0 = ProxyOf(m->getBody0());
    const Proxy* p1 = ProxyOf(m->getBody1());
    if (!p0 || !p1) continue;
    const bool trigger = p0->trigger || p1->trigger;
    // Pairs no component takes the calls of cost nothing more (scenery against bare bodies).
    if (!Listened(m->getBody0(), interestGeneration, trigger) &&
        !Listened(m->getBody1(), interestGeneration, trigger)) {
      continue;
    }
    if (!PairAllowed(*p0, *p1)) continue;
    {
      const btManifoldPoint& first = m->getContactPoint(0);
      Collider* c0 = Resolve(m->getBody0(), first.m_index0);
      Collider* c1 = Resolve(m->getBody1(), first.m_index1);
      if (c0 && c1 && !Interested(*c0, trigger) && !Interested(*c1, trigger)) continue;
    }
    for (int j = 0; j < points; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      if (pt.getDistance() > kTouchDistance) continue;
      Collider* c0 = Resolve(m->getBody0(), pt.m_index0);
      Collider* c1 = Resolve(m->getBody1(), pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      const uint64_t key = PairKey(c0->id(), c1->id());
      auto [it, inserted] = current.try_emplace(key);
      PairRecord& rec = it->second;
      if (inserted) {
        rec.a = c0->id() < c1->id() ? c0 : c1;
        rec.b = c0->id() < c1->id() ? c1 : c0;
        rec.trigger = trigger;
      }
      if (trigger) continue;
      ContactPoint cp;
      cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
      // The normal points from body1 to body0.
      const Vector3 normal = FromBt(pt.m_normalWorldOnB);
      const bool aIsBody0 = rec.a.get() == c0;
      cp.normal = aIsBody0 ? normal : -normal;
      cp.separation = pt.getDistance();
      cp.thisCollider = rec.a;
      cp.otherCollider = rec.b;
      rec.contactsA.push_back(std::move(cp));
    }
  }
  std::vector<ContactEvent> events;
  for (auto& [key, rec] : current) {
    const Phase phase = pairs.count(key) ? Phase::kStay : Phase::kEnter;
    events.push_back({phase, rec.trigger, rec.a, rec.b, rec.contactsA});
    events.push_back({phase, rec.trigger, rec.b, rec.a, Flipped(rec.contactsA)});
  }
  for (auto& [key, rec] : pairs) {
    if (current.count(key)) continue;
    if (!rec.a || !rec.b) continue;
    events.push_back({Phase::kExit, rec.trigger, rec.a, rec.b, {}});
    events.push_back({Phase::kExit, rec.trigger, rec.b, rec.a, {}});
  }
  pairs.swap(current);
  // Handlers may switch objects off or destroy them: everything below goes through handles.
  std::vector<Ref<Component>> receivers;
  for (const ContactEvent& e : events) Deliver(e, receivers);
}

// ---------------------------------------------------------------------------------------------
// Settings

void PhysicsWorld::SyncTransforms() { impl_->Sync(); }
uint64_t PhysicsWorld::bodyBuildCount() const { return impl_->bodyBuilds; }
uint64_t PhysicsWorld::simulatedStepCount() const { return impl_->simulatedSteps; }
Vector3 PhysicsWorld::gravity() const { return impl_->gravity; }
void PhysicsWorld::SetGravity(const Vector3& g) { impl_->gravity = g; }
bool PhysicsWorld::queriesHitTriggers() const { return impl_->queriesHitTriggers; }
void PhysicsWorld::SetQueriesHitTriggers(bool hit) { impl_->queriesHitTriggers = hit; }

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    log::Error("physics: IgnoreLayerCollision({}, {}): layers run from 0 to 31", a, b);
    return;
  }
  uint32_t* m = impl_->layerMatrix;
  if (ignore) {
    m[a] &= ~(1u << b);
    m[b] &= ~(1u << a);
  } else {
    m[a] |= 1u << b;
    m[b] |= 1u << a;
  }
  impl_->refreshAllProxies = true;
  for (Rigidbody* rb : impl_->bodies) rb->WakeUp();  // pairs that held them may be gone
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return !impl_->LayersCollide(a, b);
}

std::vector<Collider*> PhysicsWorld::StaticColliders() {
  impl_->Flush();
  std::vector<Collider*> out;
  for (Collider* c : impl_->colliders) {
    const ColliderState& s = c->state();
    if (s.object && s.proxy.kind == Kind::kStatic && !s.proxy.trigger &&
        c->type() != Collider::Type::kCharacter) {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace platform
