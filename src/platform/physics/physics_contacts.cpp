// Contact pairs: the pair filter in Bullet's near callback, and enter/stay/exit delivery
// to the components that listen.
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

namespace {

constexpr float kTouchDistance = 0.005f;  // contact points farther apart than this are not touching

uint64_t PairKey(uint64_t a, uint64_t b) {
  if (a > b) std::swap(a, b);
  return (a << 32) | (b & 0xFFFFFFFFull);
}

}  // namespace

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

}  // namespace platform
