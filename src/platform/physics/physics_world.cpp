// The Bullet world behind the physics layer: its construction, the pair rules and the
// settings. Structure, sync, the step and contacts each have their own file.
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
using detail::ProxyOf;
using detail::ToBt;

namespace detail {

// Sync compares this value with the stored chainHash and treats an equal one as "not moved". Code
// that writes a pose into Bullet itself therefore has to store the new value as well, or the next
// walk applies the same move again.
uint64_t ChainHash(const Transform& t) { return t.worldVersion(); }

// Carries rotation and position only. Scale is left out, which is why Sync tests it separately and
// rebuilds the collider when it changed.
btTransform ObjectPose(const Transform& t) {
  return btTransform(ToBt(t.rotation()), ToBt(t.position()));
}

}  // namespace detail

class LayerFilter : public btOverlapFilterCallback {
 public:
  explicit LayerFilter(const PhysicsWorld::Impl* impl) : impl_(impl) {}
  // Bullet asks this when the bounds of two objects start to overlap, and a refusal means no pair
  // is created. An installed callback replaces Bullet's own group and mask test, so the layer that
  // counts here is the one in the Proxy.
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
  // The world keeps plain pointers to these parts, so they are built before it and must stay alive
  // until it is gone.
  world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(),
                                                    solver.get(), &config);
  // Gravity and drag are applied by us before each step (the engine's damping rule).
  world->setGravity(btVector3(0, 0, 0));
  // Each step now refreshes the bounds of active objects only. Anything static or asleep that is
  // moved by hand needs its own updateSingleAabb call.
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
    // Bullet holds a raw pointer to the object, so it has to leave the world before it is freed.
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
    // Rigidbody tests this pointer before every call into the world, so clearing it lets a
    // component be disabled or destroyed after the world is gone.
    bs.world = nullptr;
    bs.dirty = false;
  }
  // Reverse order of construction: the world still reaches its broadphase and dispatcher while it
  // is torn down, and the pair cache inside the broadphase points at the filter, which therefore
  // goes last.
  world.reset();
  solver.reset();
  broadphase.reset();
  dispatcher.reset();
  filter.reset();
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

// The world is created on first request, for example by the first Rigidbody that is enabled.
// Without a running engine the result is null, so callers must check it.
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
  // A proxy names its body either directly or as the owner of a separate collider. Folding both
  // into one pointer lets the next test recognise two parts of the same body whichever way they
  // are held.
  const Rigidbody* ba = a.body ? a.body : a.owningBody;
  const Rigidbody* bb = b.body ? b.body : b.owningBody;
  if (ba && ba == bb) return false;  // parts of one body never touch each other
  if (a.collider && a.collider == b.collider) return false;
  if (!a.detect || !b.detect) return false;
  if (!LayersCollide(a.layer, b.layer)) return false;
  // Triggers are decided before the solid rule because they need less: one side that is not
  // static. A kinematic body inside a static trigger is paired here, while the last line would
  // refuse it.
  if (a.trigger || b.trigger) return a.kind != Kind::kStatic || b.kind != Kind::kStatic;
  // Solid contact needs a side that can be pushed, so kinematic against static and kinematic
  // against kinematic give no pair.
  return a.kind == Kind::kDynamic || b.kind == Kind::kDynamic;
}

Collider* PhysicsWorld::Impl::Resolve(const btCollisionObject* object, int childIndex) const {
  // A standalone object names its collider in the proxy. A body's object is looked up by child
  // index, which relies on children having the same order as the compound's shapes.
  const Proxy* p = ProxyOf(object);
  if (!p) return nullptr;
  if (p->collider) return p->collider;
  if (!p->body) return nullptr;
  const BodyState& bs = p->body->state();
  if (childIndex >= 0 && childIndex < static_cast<int>(bs.children.size())) {
    return bs.children[childIndex];
  }
  // An index outside the list, such as -1, is still clear when the body has a single collider.
  // With two or more the answer is null rather than a guess.
  return bs.children.size() == 1 ? bs.children[0] : nullptr;
}

Rigidbody* PhysicsWorld::Impl::FindBody(const Collider& c) const {
  if (c.type() == Collider::Type::kCharacter) return nullptr;
  // The walk starts at the collider's own object, so the nearest body wins. A Rigidbody that is
  // not registered with this world is passed over and the search goes on to its parents.
  for (const Transform* t = c.transform(); t; t = t->parent()) {
    Rigidbody* rb = t->gameObject()->GetComponent<Rigidbody>();
    if (rb && rb->state().world == this) return rb;
  }
  return nullptr;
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
    // Both rows are written to keep the matrix symmetric: ignoring layers 3 and 5 clears bit 5 of
    // row 3 and bit 3 of row 5, so the order of the arguments does not matter.
    m[a] &= ~(1u << b);
    m[b] &= ~(1u << a);
  } else {
    m[a] |= 1u << b;
    m[b] |= 1u << a;
  }
  // Pairs already in Bullet's cache were admitted under the old matrix, so changing the bits alone
  // would not touch them.
  impl_->refreshAllProxies = true;
  for (Rigidbody* rb : impl_->bodies) rb->WakeUp();  // pairs that held them may be gone
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return !impl_->LayersCollide(a, b);
}

std::vector<Collider*> PhysicsWorld::StaticColliders() {
  // Pending changes are applied first because the loop lists only colliders that already have a
  // Bullet object of their own.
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
