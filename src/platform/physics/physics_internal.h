// Private to the physics library: the Bullet side of colliders, bodies and the world.
#pragma once

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/physics/physics.h"

namespace platform::detail {

enum class Kind : uint8_t { kStatic, kKinematic, kDynamic };

inline btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }

// Changes whenever the transform or any ancestor moves or is re-parented (its world version).
uint64_t ChainHash(const Transform& t);

// Identifies the owner of a Bullet collision object (its user pointer).
struct Proxy {
  Collider* collider = nullptr;  // standalone collider object
  Rigidbody* body = nullptr;     // body object (compound of collider children)
  Kind kind = Kind::kStatic;
  bool trigger = false;
  bool detect = true;            // character controllers can switch contacts off
  Rigidbody* owningBody = nullptr;  // the body a standalone trigger belongs to
  int layer = 0;
};

// Whether an object has a component that may take contact calls, as of a components version.
struct ReceiverCache {
  uint64_t version = ~0ull;
  bool any = false;
  // The object's components that may take contact calls, while `version` is its components'
  // version (every add and death moves it on, so no dead one stays listed).
  std::vector<Component*> list;
};

struct ColliderState {
  PhysicsWorld::Impl* world = nullptr;  // set while registered
  bool dirty = false;
  Rigidbody* body = nullptr;            // attached body, when placed
  int childIndex = -1;                  // index in the body's compound
  std::shared_ptr<btOptimizedBvh> meshTree;       // a mesh shape's tree, shared by equal meshes
  std::unique_ptr<btCollisionShape> shape;        // child or standalone shape
  std::unique_ptr<btCollisionShape> scaledShape;  // scaled wrapper of a mesh shape
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  std::unique_ptr<btCollisionObject> object;      // standalone object in the world
  Proxy proxy;
  uint64_t chainHash = 0;
  Vector3 scale{1.0f};
  btTransform centerOffset = btTransform::getIdentity();  // shape pose in object space
  bool placed = false;
  bool shapeStale = true;  // parameters changed since the shape was built
  std::shared_ptr<const MeshData> meshRef;  // keeps the triangles Bullet points into
  ReceiverCache receivers;                  // of the collider's own object
  bool awakeListed = false;  // in PhysicsWorld::Impl::awakeStandalone
};

struct BodyState {
  PhysicsWorld::Impl* world = nullptr;
  bool dirty = false;
  std::unique_ptr<btRigidBody> body;  // null when the body has no solid collider
  std::unique_ptr<btCompoundShape> compound;
  std::vector<Collider*> children;    // compound children, by child index
  std::vector<Collider*> standalone;  // triggers that belong to this body
  // One collider at the body's origin: the body uses its shape directly (Bullet's continuous
  // collision works only on convex shapes, and it is cheaper than a compound).
  bool direct = false;
  Proxy proxy;
  bool inWorld = false;
  uint64_t chainHash = 0;
  // Kept while the body is not in Bullet (no collider, or switched off).
  Vector3 linearVelocity{0.0f};
  Vector3 angularVelocity{0.0f};
  Vector3 pendingLinear{0.0f};   // Δv to apply at the next step
  Vector3 pendingAngular{0.0f};  // Δω (torques are turned into Δω at the step)
  Vector3 pendingTorqueForce{0.0f};    // kForce torques, N·m (need the inertia tensor)
  Vector3 pendingTorqueImpulse{0.0f};  // kImpulse torques, N·m·s
  bool hasMovePosition = false;
  Vector3 movePosition{0.0f};
  bool hasMoveRotation = false;
  Quaternion moveRotation{1, 0, 0, 0};
  Vector3 velocityBeforeStep{0.0f};
  bool wroteAsleep = false;  // the last write-back saw the body asleep
  // A kinematic body was moved (or woken) since the last step: it stays awake through that step
  // and the next one, so Bullet sees its velocity fall back to zero before it sleeps.
  bool kinematicMoved = false;
  ReceiverCache receivers;  // of the body's own object
};

// One world query as Bullet saw it: a segment (and a sphere radius for sweeps and overlaps),
// the layer mask and whether triggers count. The level benchmark replays these on raw Bullet.
struct QueryRecord {
  enum class Type : uint8_t { kClosestRay, kAllRays, kSphereSweep, kSphereOverlap };
  Type type = Type::kClosestRay;
  btVector3 from{0, 0, 0}, to{0, 0, 0};
  float radius = 0.0f;
  uint32_t mask = 0;
  bool triggers = false;
};

struct PairRecord {
  Ref<Collider> a, b;
  bool trigger = false;
  std::vector<ContactPoint> contactsA;  // as seen from a
};

// The owner of a Bullet collision object, or null for one the engine did not make.
inline const Proxy* ProxyOf(const btCollisionObject* o) {
  return o ? static_cast<const Proxy*>(o->getUserPointer()) : nullptr;
}

inline btVector3 LinearFactor(RigidbodyConstraints c) {
  return btVector3(HasFlag(c, RigidbodyConstraints::kFreezePositionX) ? 0 : 1,
                   HasFlag(c, RigidbodyConstraints::kFreezePositionY) ? 0 : 1,
                   HasFlag(c, RigidbodyConstraints::kFreezePositionZ) ? 0 : 1);
}
inline btVector3 AngularFactor(RigidbodyConstraints c) {
  return btVector3(HasFlag(c, RigidbodyConstraints::kFreezeRotationX) ? 0 : 1,
                   HasFlag(c, RigidbodyConstraints::kFreezeRotationY) ? 0 : 1,
                   HasFlag(c, RigidbodyConstraints::kFreezeRotationZ) ? 0 : 1);
}

// A collider pose (in body space) that lets the body use the collider's shape directly.
inline bool AtOrigin(const btTransform& local) {
  return local.getOrigin().length2() < 1e-10f &&
         local.getRotation().angleShortestPath(btQuaternion::getIdentity()) < 1e-5f;
}

}  // namespace platform::detail

namespace platform {

class LayerFilter;

struct PhysicsWorld::Impl {
  Impl();
  ~Impl();

  // Structure.
  void RegisterCollider(Collider& c);
  void UnregisterCollider(Collider& c);
  void RegisterBody(Rigidbody& rb);
  void UnregisterBody(Rigidbody& rb);
  void MarkColliderDirty(Collider& c);
  void MarkBodyDirty(Rigidbody& rb);
  void Flush();  // applies structural changes
  // Transforms moved by code -> Bullet. Right before a step, the bounds of bodies are left to
  // the step (it refreshes those of every awake object).
  void Sync(bool beforeStep = false);
  void PlaceStandalone(Collider& c, Rigidbody* owner);
  void RemovePlacement(Collider& c);
  void RebuildBody(Rigidbody& rb);
  void RemoveBodyFromWorld(Rigidbody& rb);
  void UpdateStandalonePose(Collider& c);
  // Wakes sleeping bodies whose bounds touch the object's (scenery moved or taken away).
  void WakeBodiesNear(const btCollisionObject& object);
  // Wakes, for one step, the sleeping moving objects whose bounds touch the scenery object's, so
  // the pairs it now makes with them are worked out (scenery placed, moved or switched on).
  void WakeMoversNear(const btCollisionObject& object);
  void ForgetPairs(uint64_t colliderId);

  void Step(float dt);
  void DeliverContacts();
  // Moves interestGeneration on when components or the structure changed since it last looked.
  void RefreshInterest();
  // Wakes a moving standalone object for the next step (it sleeps again after the step).
  void WakeStandalone(Collider& c);
  // After a step: moving standalone objects that were not moved sleep (kinematic bodies:
  // SleepIfStill, one step later).
  void SleepStillObjects();
  void SleepIfStill(detail::BodyState& bs);

  bool LayersCollide(int a, int b) const { return (layerMatrix[a] >> b) & 1u; }
  bool PairAllowed(const detail::Proxy& a, const detail::Proxy& b) const;
  // The collider hit in `object` (a compound child index or a standalone object).
  Collider* Resolve(const btCollisionObject* object, int childIndex) const;
  Rigidbody* FindBody(const Collider& c) const;

  btDefaultCollisionConfiguration config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  std::unique_ptr<btOverlapFilterCallback> filter;

  std::vector<Collider*> colliders;  // registered
  std::vector<Rigidbody*> bodies;    // registered
  std::vector<Collider*> dirtyColliders;
  std::vector<Rigidbody*> dirtyBodies;
  bool anyDirty = false;
  bool refreshAllProxies = false;

  Vector3 gravity{0.0f, -9.81f, 0.0f};
  bool queriesHitTriggers = true;
  uint32_t layerMatrix[32];
  float lastDt = 0.02f;

  std::unordered_map<uint64_t, detail::PairRecord> pairs;  // key: ids of both colliders
  uint64_t stepCount = 0;
  uint64_t simulatedSteps = 0;  // steps handed to Bullet
  // interestGeneration as the last Bullet step's pair filter saw it.
  uint64_t simulatedGeneration = 0;
  // Whether Bullet's step would change nothing: no object awake (`anyAwake` from the step's walk
  // over the bodies), no broadphase proxy added, moved or taken out since its last update, and
  // the same listeners as its last step (which unheard trigger pairs depend on).
  bool NothingToSimulate(bool anyAwake) const;
  // Whether every placed collider is static scenery; known until the structure changes.
  bool OnlyScenery();
  bool onlyScenery = false;
  bool sceneryKnown = false;
  // Moved on by every structural change (a collider or body placed, rebuilt or taken out).
  uint64_t structureChanges = 0;
  // Moved on whenever a static collider is placed (with its shape as built then) or taken out.
  uint64_t sceneryPlacements = 0;
  // Which contact interest the proxies may keep: moves on when any object's components, the
  // structure, or what some component takes changed since the last step's contacts.
  uint64_t interestGeneration = 1;
  uint64_t interestComponents = ~0ull, interestStructure = ~0ull, interestCalls = ~0ull;
  // GameObject::SceneChangeCount() when Sync last walked the colliders and bodies.
  uint64_t syncedChanges = ~0ull;
  uint64_t bodyBuilds = 0;  // Bullet bodies made and added to the world
  std::vector<detail::QueryRecord>* queryLog = nullptr;  // when set, every query is appended
  std::unordered_map<uint64_t, detail::PairRecord> scratchPairs;  // reused each step
  // Per body during a step: its Bullet body when it slept untouched with its pose written.
  std::vector<btRigidBody*> resting;
  // Non-static standalone objects (triggers of bodies, character controllers) awake for the
  // next step because they were placed or moved; all others sleep and cost the step nothing.
  std::vector<Collider*> awakeStandalone;
};

// Bullet's dispatcher with the engine's pair filter in its near callback (see PairCallback).
class ListeningDispatcher : public btCollisionDispatcher {
 public:
  ListeningDispatcher(btCollisionConfiguration* config, const PhysicsWorld::Impl* impl);
  const PhysicsWorld::Impl* impl() const { return impl_; }

 private:
  const PhysicsWorld::Impl* impl_;
};

// Broadphase filter words: the group holds the layer bits (a compound: all its children's),
// the mask's top bit marks solid (non-trigger) objects, so queries filter on the proxy alone.
inline constexpr int kSolidMaskBit = static_cast<int>(0x80000000u);
inline int SolidMask(bool trigger) { return trigger ? 0x7FFFFFFF : -1; }

}  // namespace platform
