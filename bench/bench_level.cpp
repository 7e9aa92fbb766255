// One simulated frame of the level scene "Ingame1" at level 30 with 20 and 40 ground bots of
// both computer squads fighting each other, beside the same frame's physics step and crowd
// update done with raw Bullet and raw DetourCrowd (same scenery, same body and agent counts).
#include <benchmark/benchmark.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "battle/level_data.h"
#include "battle/uicontrol.h"
#include "battle/upgradepage.h"
#include "bots/aiplayerflycontroller.h"
#include "bots/aiproperties.h"
#include "bots/spawning.h"
#include "platform/core/core.h"
#include "platform/nav/nav.h"
#include "platform/nav/nav_internal.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_internal.h"
#include "platform/services/kv_store.h"
#include "platform/squadai/squadai.h"
#include "scenes/build_list.h"
#include "scenes/ingame1.h"
#include "empty_level.h"
#include "raw_detour.h"

namespace {

using namespace platform;
using bots::AIproperties;

constexpr int kLevel = 30;
constexpr float kFrame = 0.02f;      // seconds: one physics step per frame
constexpr int kWarmupFrames = 150;   // the squads see each other and open fire
constexpr int kMeasuredFrames = 1000;  // frames per repetition (20 s of fighting)

// Where the two squads stand: facing each other across 30 m of the drop zone ahead of the
// helicopter's start (`from`, heading `ahead`), in rows of ten.
std::vector<Vector3> Spots(int bots, int squad, const Vector3& from, const Vector3& ahead) {
  const Vector3 side = Normalized(Cross(vec3::kUp, ahead));
  std::vector<Vector3> out;
  for (int i = squad; i < bots; i += 2) {
    const int k = i / 2;
    const float across = -15.0f + static_cast<float>(k % 10) * 3.3f;
    const float row = static_cast<float>(k / 10) * 3.0f;
    const float along = 60.0f + (squad == 0 ? -15.0f - row : 15.0f + row);
    out.push_back(from + ahead * along + side * across);
  }
  return out;
}

// The level as the game runs it, with `bots` ground bots already landed and fighting.
struct Level {
  Engine engine;
  std::vector<Ref<AIproperties>> bots;

  explicit Level(int count) {
    PlayerPrefs::Use(std::make_shared<MemoryStore>());
    battle::Upgradepage::Initializedata();
    battle::UIcontrol::Levelselected = kLevel;
    scenes::RegisterScenes();
    SceneManager::LoadScene(scenes::kIngame1);
    engine.Frame(kFrame);
    // The bench places its own bots: the helicopter drops no more, and the ones already
    // dropped go.
    Vector3 from(0.0f), ahead = vec3::kForward;
    bench_support::ClearHelicopterBots(engine, kFrame, from, ahead);
    for (int squad = 0; squad < 2; ++squad) {
      int n = squad;
      for (const Vector3& spot : Spots(count, squad, from, ahead)) {
        Vector3 at = spot;
        at.y = scenes::TerrainHeight(at.x, at.z);
        NavMeshHit hit;
        if (NavMesh::SamplePosition(at, hit, 10.0f)) at = hit.position;
        n = n % 10 + 1;
        GameObject* bot = Instantiate(Resources::Load("Character" + std::to_string(n)), at,
                                      quat::LookRotation(squad == 0 ? ahead : -ahead));
        auto* properties = bot->GetComponent<AIproperties>();
        properties->AIteamtype = squad == 0 ? AIproperties::Teamtype::AIteam1 : AIproperties::Teamtype::AIteam2;
        properties->SetTeamsNow();
        // Nobody dies while measured: every frame has the same number of fighters.
        if (properties->_Healthscriptref) properties->_Healthscriptref->health = 1e9f;
        bots.emplace_back(properties);
      }
    }
    engine.RunFrames(kWarmupFrames, kFrame);
  }
  ~Level() { PlayerPrefs::Use(nullptr); }

  int Shots() const {
    int shots = 0;
    for (const Ref<AIproperties>& b : bots) {
      if (b && b->_Gunscript) shots += b->_Gunscript->shotsFired();
    }
    return shots;
  }
};

void BM_LevelFrameOurs(benchmark::State& state) {
  Level level(static_cast<int>(state.range(0)));
  const int before = level.Shots();
  PhysicsWorld* physics = PhysicsWorld::Get();
  const uint64_t builds = physics->bodyBuildCount();
  for (auto _ : state) level.engine.Frame(kFrame);
  state.counters["builds/frame"] =
      static_cast<double>(physics->bodyBuildCount() - builds) / static_cast<double>(state.iterations());
  state.counters["shots/frame"] = static_cast<double>(level.Shots() - before) / static_cast<double>(state.iterations());
  int onMesh = 0;
  for (const Ref<AIproperties>& b : level.bots) onMesh += b->_Thisagent && b->_Thisagent->isOnNavMesh() ? 1 : 0;
  state.counters["bots"] = static_cast<double>(level.bots.size());
  state.counters["on mesh"] = onMesh;
}
BENCHMARK(BM_LevelFrameOurs)->Arg(20)->Arg(40)->Iterations(kMeasuredFrames)->Unit(benchmark::kMicrosecond);

// The frame's physics and crowd work with the raw libraries: a Bullet world holding copies of
// the level's collision objects (scenery, helicopter, player, each bot's three kinematic body
// parts) with the same pair rule, and a DetourCrowd on the level's nav mesh with one agent per
// bot walking towards the other squad. The level is first run for the measured frames while
// its queries and body-part poses are recorded; each raw frame then sets the parts to that
// frame's poses, steps the world once, updates the crowd and replays the frame's ray casts,
// sweeps and overlaps.
class RawPairRule : public btOverlapFilterCallback {
 public:
  explicit RawPairRule(const uint32_t* layers) : layers_(layers) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const auto* a = static_cast<const detail::Proxy*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
    const auto* b = static_cast<const detail::Proxy*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
    const void* ba = a->body ? static_cast<const void*>(a->body) : a->owningBody;
    const void* bb = b->body ? static_cast<const void*>(b->body) : b->owningBody;
    if (ba && ba == bb) return false;
    if (!a->detect || !b->detect || !((layers_[a->layer] >> b->layer) & 1u)) return false;
    if (a->trigger || b->trigger) return a->kind != detail::Kind::kStatic || b->kind != detail::Kind::kStatic;
    return a->kind == detail::Kind::kDynamic || b->kind == detail::Kind::kDynamic;
  }

 private:
  const uint32_t* layers_;
};

struct CountContacts : btCollisionWorld::ContactResultCallback {
  int found = 0;
  btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    ++found;
    return 0;
  }
};

struct RawFrame {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::unique_ptr<RawPairRule> rule;
  uint32_t layers[32];
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<detail::Proxy> tags;  // the pair rule's view of each object
  std::vector<btRigidBody*> parts;  // every bot's body parts, in recording order
  std::vector<std::vector<btTransform>> poses;  // per frame: one per part
  std::vector<std::vector<detail::QueryRecord>> queries;  // per frame
  std::vector<int> agents;
  std::vector<Vector3> goals;
  dtCrowd* crowd = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtQueryFilter filter;
  btSphereShape probeShape{1.0f};
  btCollisionObject probe;
  size_t hits = 0;

  // Copies `level`'s world (sharing its shapes: the level must outlive this), then records
  // `frames` frames of it.
  explicit RawFrame(Level& level, int frames) {
    PhysicsWorld::Impl& ours = PhysicsWorld::Get()->impl();
    Physics::SyncTransforms();
    std::copy(std::begin(ours.layerMatrix), std::end(ours.layerMatrix), layers);
    world.setGravity(btVector3(0, -9.81f, 0));
    world.setForceUpdateAllAabbs(false);
    rule = std::make_unique<RawPairRule>(layers);
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(rule.get());
    btCollisionObjectArray& all = ours.world->getCollisionObjectArray();
    tags.reserve(static_cast<size_t>(all.size()));
    std::vector<const btCollisionObject*> originals;
    for (int i = 0; i < all.size(); ++i) {
      const btCollisionObject* o = all[i];
      originals.push_back(o);
      tags.push_back(*static_cast<const detail::Proxy*>(o->getUserPointer()));
      std::unique_ptr<btCollisionObject> copy;
      auto* shape = const_cast<btCollisionShape*>(o->getCollisionShape());
      if (const btRigidBody* body = btRigidBody::upcast(o)) {
        const float mass = body->getInvMass() > 0 ? 1.0f / body->getInvMass() : 0.0f;
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform = body->getWorldTransform();
        info.m_friction = body->getFriction();
        auto rb = std::make_unique<btRigidBody>(info);
        rb->setCollisionFlags(body->getCollisionFlags());
        rb->setActivationState(DISABLE_DEACTIVATION);
        rb->setFlags(0);
        copy = std::move(rb);
      } else {
        copy = std::make_unique<btCollisionObject>();
        copy->setCollisionShape(shape);
        copy->setWorldTransform(o->getWorldTransform());
        copy->setCollisionFlags(o->getCollisionFlags());
        copy->setFriction(o->getFriction());
        copy->setActivationState(o->getActivationState());
      }
      objects.push_back(std::move(copy));
    }
    for (size_t i = 0; i < objects.size(); ++i) {
      objects[i]->setUserPointer(&tags[i]);
      const btBroadphaseProxy* handle = originals[i]->getBroadphaseHandle();
      if (auto* rb = btRigidBody::upcast(objects[i].get())) {
        world.addRigidBody(rb, handle->m_collisionFilterGroup, handle->m_collisionFilterMask);
      } else {
        world.addCollisionObject(objects[i].get(), handle->m_collisionFilterGroup, handle->m_collisionFilterMask);
      }
    }
    std::vector<Ref<Collider>> ourParts;
    for (const Ref<AIproperties>& b : level.bots) {
      for (const Ref<Collider>& part : b->_Healthscriptref->bodyColliders) {
        const btRigidBody* theirs = part->attachedRigidbody()->state().body.get();
        const auto at = std::find(originals.begin(), originals.end(), theirs);
        if (at == originals.end()) continue;
        ourParts.push_back(part);
        parts.push_back(btRigidBody::upcast(objects[static_cast<size_t>(at - originals.begin())].get()));
      }
    }
    probe.setCollisionShape(&probeShape);

    dtNavMesh* mesh = detail::DetourMeshOf(*NavWorld::Get());
    query = dtAllocNavMeshQuery();
    query->init(mesh, 2048);
    crowd = bench_support::MakeRawCrowd(mesh, 96);
    filter.setIncludeFlags(1);
    for (const Ref<AIproperties>& b : level.bots) {
      const NavMeshAgent* agent = b->_Thisagent.get();
      dtCrowdAgentParams p{};
      p.radius = agent->radius();
      p.height = agent->height();
      p.maxAcceleration = agent->acceleration();
      p.maxSpeed = std::max(agent->speed(), 2.0f);
      p.collisionQueryRange = agent->radius() * 5.0f;
      p.pathOptimizationRange = agent->radius() * 30.0f;
      p.separationWeight = 2.0f;
      p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                      DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
      const Vector3 feet = b->transform()->position();
      dtPolyRef ref;
      float pt[3];
      const float c[3] = {feet.x, feet.y, feet.z};
      const float ext[3] = {2, 4, 2};
      query->findNearestPoly(c, ext, &filter, &ref, pt);
      agents.push_back(crowd->addAgent(pt, &p));
    }
    // Each bot walks towards where a bot of the other squad stood.
    for (size_t i = 0; i < agents.size(); ++i) {
      const size_t other = i % 2 == 0 ? std::min(i + 1, agents.size() - 1) : i - 1;
      goals.push_back(level.bots[other]->transform()->position());
    }
    Retarget(0);

    // The recording.
    poses.resize(static_cast<size_t>(frames));
    queries.resize(static_cast<size_t>(frames));
    for (int f = 0; f < frames; ++f) {
      ours.queryLog = &queries[static_cast<size_t>(f)];
      level.engine.Frame(kFrame);
      for (const Ref<Collider>& part : ourParts) {
        const Transform& t = *part->transform();
        const Quaternion q = t.rotation();
        const Vector3 p = t.position();
        poses[static_cast<size_t>(f)].emplace_back(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z));
      }
    }
    ours.queryLog = nullptr;
  }
  ~RawFrame() {
    for (auto& o : objects) world.removeCollisionObject(o.get());
    dtFreeCrowd(crowd);
    dtFreeNavMeshQuery(query);
  }

  void Retarget(int round) {
    for (size_t i = 0; i < agents.size(); ++i) {
      const Vector3 g = goals[round % 2 == 0 ? i : (i % 2 == 0 ? std::min(i + 1, agents.size() - 1) : i - 1)];
      const float c[3] = {g.x, g.y, g.z};
      const float ext[3] = {2, 4, 2};
      dtPolyRef ref;
      float pt[3];
      query->findNearestPoly(c, ext, &filter, &ref, pt);
      crowd->requestMoveTarget(agents[i], ref, pt);
    }
  }

  void Query(const detail::QueryRecord& q) {
    using Type = detail::QueryRecord::Type;
    // Solid objects carry the mask's top bit; a query without triggers asks for it.
    const int group = q.triggers ? -1 : static_cast<int>(0x80000000u);
    const int mask = static_cast<int>(q.mask);
    switch (q.type) {
      case Type::kClosestRay: {
        btCollisionWorld::ClosestRayResultCallback cb(q.from, q.to);
        cb.m_collisionFilterGroup = group;
        cb.m_collisionFilterMask = mask;
        world.rayTest(q.from, q.to, cb);
        hits += cb.hasHit() ? 1 : 0;
        break;
      }
      case Type::kAllRays: {
        btCollisionWorld::AllHitsRayResultCallback cb(q.from, q.to);
        cb.m_collisionFilterGroup = group;
        cb.m_collisionFilterMask = mask;
        world.rayTest(q.from, q.to, cb);
        hits += static_cast<size_t>(cb.m_collisionObjects.size());
        break;
      }
      case Type::kSphereSweep: {
        btSphereShape sphere(q.radius);
        btCollisionWorld::ClosestConvexResultCallback cb(q.from, q.to);
        cb.m_collisionFilterGroup = group;
        cb.m_collisionFilterMask = mask;
        world.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), q.from),
                              btTransform(btQuaternion::getIdentity(), q.to), cb);
        hits += cb.hasHit() ? 1 : 0;
        break;
      }
      case Type::kSphereOverlap: {
        probeShape.setUnscaledRadius(q.radius);
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), q.from));
        CountContacts cb;
        cb.m_collisionFilterGroup = group;
        cb.m_collisionFilterMask = mask;
        world.contactTest(&probe, cb);
        hits += static_cast<size_t>(cb.found);
        break;
      }
    }
  }

  void Frame(size_t f, float dt) {
    const std::vector<btTransform>& at = poses[f];
    for (size_t i = 0; i < parts.size(); ++i) parts[i]->setWorldTransform(at[i]);
    world.stepSimulation(dt, 0, dt);
    crowd->update(dt, nullptr);
    for (const detail::QueryRecord& q : queries[f]) Query(q);
  }
};

void BM_LevelFrameRawLibraries(benchmark::State& state) {
  Level level(static_cast<int>(state.range(0)));
  RawFrame raw(level, kMeasuredFrames);
  size_t frame = 0, queries = 0;
  for (auto _ : state) {
    if (frame % 250 == 249) raw.Retarget(static_cast<int>(frame / 250) + 1);
    queries += raw.queries[frame].size();
    raw.Frame(frame++, kFrame);
  }
  state.counters["queries/frame"] = static_cast<double>(queries) / static_cast<double>(state.iterations());
  state.counters["objects"] = static_cast<double>(raw.objects.size());
  state.counters["bots"] = static_cast<double>(level.bots.size());
  benchmark::DoNotOptimize(raw.hits);
}
BENCHMARK(BM_LevelFrameRawLibraries)->Arg(20)->Arg(40)->Iterations(kMeasuredFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
