// One simulated frame of the level scene "Ingame1" at level 30 with 20 and 40 ground bots of
// both computer squads fighting each other, beside the same fight written directly against
// raw Bullet and raw DetourCrowd (same scenery, bodies, agents and bot rules).
#include <benchmark/benchmark.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "battle/level_data.h"
#include "battle/uicontrol.h"
#include "battle/saved_progress.h"
#include "bots/aiplayerflycontroller.h"
#include "bots/aiproperties.h"
#include "bots/player_side.h"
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
// 150 frames of 0.02 s make 3 s of fighting, run by the Level constructor, so they fall outside
// the timed loops and outside the shot counts.
constexpr int kWarmupFrames = 150;   // the squads see each other and open fire
constexpr int kMeasuredFrames = 1000;  // frames per repetition (20 s of fighting)

// Where the two squads stand: facing each other across 30 m of the drop zone ahead of the
// helicopter's start (`from`, heading `ahead`), in rows of ten.
std::vector<Vector3> Spots(int bots, int squad, const Vector3& from, const Vector3& ahead) {
  // Up crossed with the heading points to the squad's right: for a heading of (0, 0, 1) it gives
  // (1, 0, 0). Both squads share this axis, so their columns line up across the gap.
  const Vector3 side = Normalized(Cross(vec3::kUp, ahead));
  std::vector<Vector3> out;
  // The squads take alternate numbers, 0, 2, 4... and 1, 3, 5..., so `k` counts within one squad.
  // An odd `bots` gives squad 0 one more.
  for (int i = squad; i < bots; i += 2) {
    const int k = i / 2;
    // Ten columns 3.3 m apart, from -15 m to 14.7 m across the heading.
    const float across = -15.0f + static_cast<float>(k % 10) * 3.3f;
    const float row = static_cast<float>(k / 10) * 3.0f;
    // The front rows stand 45 m and 75 m ahead, which is the 30 m gap. Further rows go away from
    // the enemy: the eleventh bot of a squad stands at 42 m or 78 m.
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
    // Preferences go to a store of their own for as long as the Level lives; the destructor unsets
    // it. That is global state, so two Levels must not overlap.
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
      // The character number runs round 1 to 10. Squad 0 starts at 1 and squad 1 at 2, because `n`
      // is advanced before it is used: 1 % 10 + 1 = 2, and after 10 comes 10 % 10 + 1 = 1.
      int n = squad;
      for (const Vector3& spot : Spots(count, squad, from, ahead)) {
        Vector3 at = spot;
        // The spots are flat, so the height comes from the terrain first. The nav mesh then
        // corrects the point if it has one within 10 m; otherwise the bot starts at terrain
        // height.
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

  // A running total since the bots were made, warm-up included, so callers take the difference of
  // two readings. Bots that are gone or have no gun add nothing.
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
  // Read after the constructor has run the warm-up, like the build count below, so both counters
  // cover the timed frames alone.
  const int before = level.Shots();
  PhysicsWorld* physics = PhysicsWorld::Get();
  const uint64_t builds = physics->bodyBuildCount();
  for (auto _ : state) level.engine.Frame(kFrame);
  state.counters["builds/frame"] =
      static_cast<double>(physics->bodyBuildCount() - builds) / static_cast<double>(state.iterations());
  state.counters["shots/frame"] = static_cast<double>(level.Shots() - before) / static_cast<double>(state.iterations());
  int onMesh = 0;
  // Taken once after the last frame, not averaged: it tells how many bots still stand on the nav
  // mesh at the end of the run.
  for (const Ref<AIproperties>& b : level.bots) onMesh += b->_Thisagent && b->_Thisagent->isOnNavMesh() ? 1 : 0;
  state.counters["bots"] = static_cast<double>(level.bots.size());
  state.counters["on mesh"] = onMesh;
}
// The number of iterations is fixed rather than left to the library, so this run and the raw one
// cover the same 1000 frames of a fight whose load changes as it goes on.
BENCHMARK(BM_LevelFrameOurs)->Arg(20)->Arg(40)->Iterations(kMeasuredFrames)->Unit(benchmark::kMicrosecond);

// The same frame written straight against Bullet and DetourCrowd, without our engine layer: a
// Bullet world holding copies of the level's collision objects (scenery, helicopter, player,
// each bot's three kinematic body parts) with the same pair rule, a DetourCrowd with one agent
// per bot on the level's nav mesh, and the bots' own decisions as plain structs over both:
// every think interval each bot looks for the best visible enemy with sight rays, closes in to
// its gun's range or stops, turns and aims with the same reaction time, error and recoil
// rules, fires its bursts (the shot's ray to the player, the pellets), and its bullets fly by
// ray steps and hurt what they strike; a hurt bot flinches and, if its kind takes cover, looks
// for cover with an overlap, nav samples and rays. The crowd stops agents at their stopping
// distance as our agents do. Animation values, sounds, pooled effects, map icons and the HUD
// have no library beneath them and are not done here.
//
// Each side draws its own random numbers and walks its own crowd, so the two fights are not
// the same frame for frame; the set-up runs ours for the measured frames from the state the
// raw side copied, and the measured raw frames must come within 15% of its shots, rays (sight,
// shot, bullet and ground probes) and overlaps. The damage each side dealt is reported too
// (bot bullets hurt bots only once the player has landed, so here it is none on either side).

// Which pairs of objects Bullet works out: the level's own rule (never two parts of one body,
// the layer matrix, triggers against anything that is not static, solids only with a dynamic).
class RawPairRule : public btOverlapFilterCallback {
 public:
  // Keeps the pointer and copies nothing: the 32 rows must outlive the rule. RawFrame holds both.
  explicit RawPairRule(const uint32_t* layers) : layers_(layers) {}
  // Bullet asks this while objects are being added as well as later, and the answer is read
  // through the user pointer. Each object therefore needs its tag set before it enters the world.
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const auto* a = static_cast<const detail::Proxy*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
    const auto* b = static_cast<const detail::Proxy*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
    // A collider on a rigid body is known by that body, any other by its `owningBody`. When both
    // are null the test below lets the pair through, so two pieces of plain scenery do not count
    // as one body.
    const void* ba = a->body ? static_cast<const void*>(a->body) : a->owningBody;
    const void* bb = b->body ? static_cast<const void*>(b->body) : b->owningBody;
    if (ba && ba == bb) return false;
    // Row a, bit b of the matrix: for layers 3 and 5 it reads bit 5 of `layers_[3]`. The other
    // direction is not read, so the matrix has to be symmetric for the answer not to depend on the
    // pair's order.
    if (!a->detect || !b->detect || !((layers_[a->layer] >> b->layer) & 1u)) return false;
    if (a->trigger || b->trigger) return a->kind != detail::Kind::kStatic || b->kind != detail::Kind::kStatic;
    // Two kinematic body parts, or a body part and a wall, make no pair. The bots are moved by the
    // crowd, so Bullet has no contacts to solve for them.
    return a->kind == detail::Kind::kDynamic || b->kind == detail::Kind::kDynamic;
  }

 private:
  const uint32_t* layers_;
};

// Random numbers the way the bots draw them: uniform ranges, points in the unit disc and ball.
struct RawRandom {
  // A fixed seed, so each RawFrame starts from the same sequence and repeated runs of one build
  // draw the same numbers.
  std::mt19937 engine{20240531u};
  // Stretches a draw from 0 to 1 over the range: Range(-1, 1) with a draw of 0.25 gives -0.5.
  float Range(float a, float b) { return a + (b - a) * std::uniform_real_distribution<float>(0.0f, 1.0f)(engine); }
  // Draws points in the square until one falls inside the circle, which keeps them evenly spread
  // over the disc. About 79% of draws pass, so the count of numbers used varies from call to call.
  void InsideUnitCircle(float& x, float& y) {
    do {
      x = Range(-1, 1);
      y = Range(-1, 1);
    } while (x * x + y * y > 1.0f);
  }
  // The same by rejection in a cube, where about 52% of draws pass: two tries on average.
  btVector3 InsideUnitSphere() {
    btVector3 v;
    do {
      v.setValue(Range(-1, 1), Range(-1, 1), Range(-1, 1));
    } while (v.length2() > 1.0f);
    return v;
  }
};

// `fraction` is the share of the ray's length, 0 at its start and 1 at its end; `normal` is in
// world space. The object belongs to the world that was asked.
struct RawRayHit {
  const btCollisionObject* object;
  float fraction;
  btVector3 normal;
};

// Every hit along a ray, in Bullet's order; sorted by the caller.
struct RawAllHits : btCollisionWorld::RayResultCallback {
  // Writes into the caller's vector so that its memory is used again from ray to ray. The previous
  // ray's hits are lost here.
  explicit RawAllHits(std::vector<RawRayHit>& out) : hits(out) { hits.clear(); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    m_collisionObject = r.m_collisionObject;
    // Bullet may hand over the normal in the object's own frame; it is then turned by the object's
    // rotation.
    const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                           : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    hits.push_back({r.m_collisionObject, r.m_hitFraction, n});
    // The closest fraction is left at its starting value of 1, so Bullet does not shorten the ray
    // and goes on to report hits behind this one.
    return m_closestHitFraction;
  }
  std::vector<RawRayHit>& hits;
};

// The nearest hit along a ray among the objects `accept` takes: Bullet shortens the ray to each
// hit kept, so hits beyond it are not worked out.
template <class Accept>
struct RawNearest : btCollisionWorld::RayResultCallback {
  // Holds `accept` by reference, so the test must outlive the ray call.
  explicit RawNearest(const Accept& a) : accept(a) {}
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
    // Returning the fraction unchanged makes a refused object transparent: the ray goes on through
    // it, and something behind it can still be the nearest hit.
    if (!accept(r.m_collisionObject)) return m_closestHitFraction;
    m_collisionObject = r.m_collisionObject;
    m_closestHitFraction = r.m_hitFraction;
    return m_closestHitFraction;
  }
  const Accept& accept;
};

// The distinct solid objects touching a probe.
struct RawOverlap : btCollisionWorld::ContactResultCallback {
  // The probe is remembered because Bullet may report it as either side of a contact.
  RawOverlap(const btCollisionObject* p, std::vector<const btCollisionObject*>& out) : probe(p), found(out) {
    found.clear();
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    // Contact points can be reported with a gap still between the surfaces. A positive distance is
    // such a gap and does not count as touching.
    if (cp.getDistance() > 0) return 0;
    const btCollisionObject* other =
        w0->getCollisionObject() == probe ? w1->getCollisionObject() : w0->getCollisionObject();
    // One object can give several contact points; it is listed once. The search is linear, which
    // suits the short lists of one probe.
    if (std::find(found.begin(), found.end(), other) == found.end()) found.push_back(other);
    return 0;
  }
  const btCollisionObject* probe;
  std::vector<const btCollisionObject*>& found;
};

// What the raw frame did, added up over frames.
struct WorkCount {
  // Totals only grow; the benchmark divides them by the number of frames. `allRays` takes both
  // kinds of ray, those that gather every hit and those that look for the nearest.
  uint64_t shots = 0, allRays = 0, overlaps = 0;
  double damage = 0;
};

// Radians about the up axis: 0 along +z and a quarter turn along +x. The height of `v` plays no
// part.
float Yaw(const btVector3& v) { return std::atan2(v.x(), v.z()); }
// Brings a difference of angles to the short way round: 190 degrees becomes -170. It takes off one
// turn per pass, so it is meant for angles within a few turns of zero.
float WrapAngle(float a) {
  while (a > SIMD_PI) a -= SIMD_2_PI;
  while (a < -SIMD_PI) a += SIMD_2_PI;
  return a;
}
// Drops the height, so that turning and facing are judged on the ground plane.
btVector3 Flat(const btVector3& v) { return {v.x(), 0, v.z()}; }
// The counterpart of Yaw: turning (0, 0, 1) by `yaw` gives (sin yaw, 0, cos yaw), whose Yaw is
// `yaw` again. Changing the sign in one of them breaks offsets, muzzles and facing together.
btVector3 Rotated(float yaw, const btVector3& v) {
  const float c = std::cos(yaw), s = std::sin(yaw);
  return {c * v.x() + s * v.z(), v.y(), -s * v.x() + c * v.z()};
}

// The raw fight. Its parts refer to each other by index, in three separate number series:
// collision objects (`objects`, `tags`, `info`), targets, and bots. A target's `bot` and a bot's
// `target` link the last two; `Of` leads from a struck object to its owner. Frame drives it all:
// the bots decide, bullets fly, body parts follow the agents, Bullet steps, then the crowd moves.
struct RawFrame {
  // What the raw bots know of each collision object.
  struct ObjectInfo {
    int owner = -1;       // the target whose body it is
    int bot = -1;         // the bot whose body part it is
    bool hitBox = false;  // a body part that takes bullet damage
    bool player = false;  // the player's body
    // GroundPointBelow takes only such a hit as ground to stand on.
    bool walkable = false;
    bool cover = false;   // an obstacle a bot may hide behind
    bool armoured = false;
    // Scales a bullet's damage; read only where `hitBox` is set.
    float multiplier = 1.0f;
  };
  struct Target {
    int bot = -1;  // -1: a target that stands still (the player)
    // For a bot this is just where it stood when copied. Position() reads the live place from the
    // crowd agent instead.
    btVector3 position{0, 0, 0};
    // Radians, and the only heading a bot has: Aim turns it while there is an enemy, StepCrowd
    // while there is none, and the eye, aim point, muzzle and body parts all follow it.
    float yaw = 0;
    int team = 0;
    std::vector<int> enemyTeams;
    // In the target's own frame, turned by `yaw` before use.
    btVector3 aimOffset{0, 0, 0}, eyeOffset{0, 0, 0};
    // `preference` divides the distance when enemies are compared: with 2, an enemy at 40 m scores
    // like a plain one at 20 m.
    float sightRange = 80, preference = 1;
    bool active = true;
  };
  struct Part {
    // Owned by `objects`; the bot only moves it.
    btRigidBody* body;
    btVector3 local;
  };
  struct Bot {
    int target = -1, agent = -1;
    std::vector<Part> parts;
    btVector3 spawnLocal{0, 0, 0};  // the gun's muzzle in the bot's frame
    btVector3 aimForward{0, 0, 1};
    bool cover = false;
    // The base AI's settings and state.
    float idleSpeed, runSpeed, thinkInterval, searchRadius, searchTime, overrideTime, newWanderDistance;
    // Times here and below are on the clock of `now`, which starts at the level's own time.
    float nextThink = 0;
    int enemy = -1;
    bool hasLastSeen = false;
    btVector3 lastSeen{0, 0, 0};
    float lastSeenTime = -1e6f;
    // A place a hit sends the bot to, valid until `overrideUntil`. Cover holds even while an enemy
    // is in sight; investigating gives way as soon as one is seen.
    enum class Override { kNone, kCover, kInvestigate } override = Override::kNone;
    btVector3 overridePoint{0, 0, 0};
    float overrideUntil = 0;
    bool hasIdlePoint = false;
    btVector3 idlePoint{0, 0, 0};
    // The gun.
    float fireInterval, burstPause, spread, range, bulletSpeed, damage;
    int burstShots, pellets;
    bool homing = false;
    float nextShot = 0;
    int shotInBurst = 0;
    // Turning and aiming.
    float turnSpeed, reactionTime, reactionJitter, aimError, aimErrorPerMetre, aimErrorPerSpeed,
        aimSettleTime, aimSettled, recoilPerShot, recoilFade, flinch, aimErrorInterval, aimedAngle;
    int aimTarget = -1;
    // Metres off the aim point, across the line of fire; DrawError renews it.
    btVector3 error{0, 0, 0};
    // `acquiredAt` starts the reaction time and `settleFrom` the steadying of the aim. They start
    // together, but a hit on the bot restarts only the second.
    float nextError = 0, acquiredAt = 0, settleFrom = 0, reaction = 0, recoil = 0, targetSpeed = 0;
    btVector3 lastTargetPosition{0, 0, 0};
    // False until one position of the present target is on record, so that a change of target is
    // not measured as a leap at great speed.
    bool tracked = false;
    // The agent.
    float radius, height, acceleration, stopping, speed, appliedSpeed = -1, angularSpeed, slowTime = 0;
    // Both are true once the bot has stopped at its goal: the destination is kept, and Remaining
    // still measures to it.
    bool hasDestination = false, arrived = false;
    dtPolyRef targetRef = 0;
    float targetPos[3] = {0, 0, 0};
    // Health.
    float health, shields, maxShields, regenDelay, regenRate, lastDamage = -1e6f;
  };
  // A slot, not a lasting object: when `flying` goes false Fire may use it again, and the vector
  // grows only when no slot is free.
  struct Bullet {
    btVector3 position, direction;
    // `flown` counts seconds in the air, not metres.
    float speed = 0, flown = 0, damage = 0;
    // `shooter` is an index into `bots`, `homingTarget` one into `targets`, or -1 for a bullet
    // that flies straight.
    int shooter = -1, homingTarget = -1;
    bool flying = false;
  };

  // The world keeps pointers to these four, so they are declared before it and are destroyed after
  // it.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::unique_ptr<RawPairRule> rule;
  uint32_t layers[32];
  // The world does not own these. They are declared after it and so die first, which is why the
  // destructor takes them out of the world.
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  // Bullet's user pointers point into this vector, so it must not grow once they are set.
  std::vector<detail::Proxy> tags;  // the pair rule's view of each object
  std::vector<ObjectInfo> info;     // by the object's user index
  std::vector<Target> targets;      // in the order the bots look through them
  std::vector<Bot> bots;
  std::vector<Bullet> bullets;
  dtCrowd* crowd = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtQueryFilter filter;
  // One sphere and one probe object serve all overlaps; FindCover sets the radius and the place
  // before each use.
  btSphereShape probeShape{1.0f};
  btCollisionObject probe;
  RawRandom random;
  float now = 0;
  WorkCount count;
  // Scratch space for RayAll: the next RayAll overwrites it, so a loop over it must not cast
  // another one.
  std::vector<RawRayHit> hits;
  std::vector<const btCollisionObject*> touching;
  // All layers but number 2: the mask 0xFFFFFFFB, which is -5 as an int.
  static constexpr int kDefaultLayers = static_cast<int>(0xFFFFFFFFu & ~(1u << 2));
  static constexpr int kAllLayers = -1;

  // Copies `level`'s world and bots as they stand now (sharing its shapes: the level must
  // outlive this).
  explicit RawFrame(Level& level) {
    PhysicsWorld::Impl& ours = PhysicsWorld::Get()->impl();
    Physics::SyncTransforms();
    now = Time::time();
    std::copy(std::begin(ours.layerMatrix), std::end(ours.layerMatrix), layers);
    world.setGravity(btVector3(0, -9.81f, 0));
    // Bullet then refreshes bounding boxes only for active objects. The moving body parts rely on
    // DISABLE_DEACTIVATION below; asleep, they would be moved while their boxes stayed behind.
    world.setForceUpdateAllAabbs(false);
    rule = std::make_unique<RawPairRule>(layers);
    // Set before the first object is added, since pairs are already formed while objects go in.
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(rule.get());
    btCollisionObjectArray& all = ours.world->getCollisionObjectArray();
    tags.reserve(static_cast<size_t>(all.size()));
    // `originals`, `tags` and `objects` are filled in step, so one index means the same object in
    // all three. AddBot relies on this to find the copy of a body.
    std::vector<const btCollisionObject*> originals;
    for (int i = 0; i < all.size(); ++i) {
      const btCollisionObject* o = all[i];
      originals.push_back(o);
      tags.push_back(*static_cast<const detail::Proxy*>(o->getUserPointer()));
      std::unique_ptr<btCollisionObject> copy;
      auto* shape = const_cast<btCollisionShape*>(o->getCollisionShape());
      if (const btRigidBody* body = btRigidBody::upcast(o)) {
        // Static and kinematic bodies have an inverse mass of 0 and keep mass 0 here, which also
        // skips the inertia. An inverse mass of 0.5 gives back 2.
        const float mass = body->getInvMass() > 0 ? 1.0f / body->getInvMass() : 0.0f;
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        // No motion state: Frame writes the body's transform directly.
        btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape, inertia);
        ci.m_startWorldTransform = body->getWorldTransform();
        ci.m_friction = body->getFriction();
        auto rb = std::make_unique<btRigidBody>(ci);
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
    // What each object is, read once from the level's components.
    std::vector<AITarget*> ourTargets = AITarget::All();
    info.resize(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
      // Tag and index come before the object enters the world at the end of this loop, because
      // adding it already calls the pair rule.
      objects[i]->setUserPointer(&tags[i]);
      objects[i]->setUserIndex(static_cast<int>(i));
      ObjectInfo& oi = info[i];
      Collider* c = tags[i].collider;
      // A body's tag may name no single collider; the first one found below the body's object then
      // speaks for the whole.
      if (!c && tags[i].body) c = tags[i].body->gameObject()->GetComponentInChildren<Collider>();
      if (c) {
        GameObject* body = tags[i].body ? tags[i].body->gameObject() : c->gameObject();
        AITarget* owner = c->GetComponentInParent<AITarget>();
        const auto at = std::find(ourTargets.begin(), ourTargets.end(), owner);
        // The position in the list becomes the index into `targets`, which is filled from the same
        // list in the same order below. -1 means no target owns the object.
        oi.owner = owner && at != ourTargets.end() ? static_cast<int>(at - ourTargets.begin()) : -1;
        oi.player = body->CompareTag("Player");
        oi.walkable = c->walkable();
        // Cover is fixed scenery: not on a body, not ground to walk on, and neither a character
        // nor a mesh collider.
        oi.cover = !tags[i].body && !c->attachedRigidbody() && !c->walkable() && c->type() != Collider::Type::kCharacter &&
                   c->type() != Collider::Type::kMesh;
        if (body->CompareTag("HitBox")) {
          // The tag is not enough: the part needs a HitBox with `IsAITeam` as well, or bullets
          // that strike it stop without doing harm.
          if (HitBox* box = body->GetComponent<HitBox>(); box && box->IsAITeam) {
            oi.hitBox = true;
            oi.multiplier = box->damageMultiplier;
            oi.armoured = body->layer() == 21;
          }
        }
      }
      // The copy gets the original's filter group and mask, so a ray with the same group and mask
      // can meet the same objects in both worlds.
      const btBroadphaseProxy* handle = originals[i]->getBroadphaseHandle();
      if (auto* rb = btRigidBody::upcast(objects[i].get())) {
        world.addRigidBody(rb, handle->m_collisionFilterGroup, handle->m_collisionFilterMask);
      } else {
        world.addCollisionObject(objects[i].get(), handle->m_collisionFilterGroup, handle->m_collisionFilterMask);
      }
    }
    probe.setCollisionShape(&probeShape);

    dtNavMesh* mesh = detail::DetourMeshOf(*NavWorld::Get());
    query = dtAllocNavMeshQuery();
    query->init(mesh, 2048);
    crowd = bench_support::MakeRawCrowd(mesh, 96);
    // Polygons whose flags lack bit 0 are ignored by nav queries made with this filter.
    filter.setIncludeFlags(1);

    for (AITarget* t : ourTargets) {
      Target raw;
      const Vector3 p = t->transform()->position();
      raw.position.setValue(p.x, p.y, p.z);
      raw.yaw = Yaw(ToBt(t->transform()->forward()));
      raw.team = t->teamNumber;
      raw.enemyTeams = t->enemyTeams;
      raw.aimOffset = ToBt(t->aimOffset);
      raw.eyeOffset = ToBt(t->eyeOffset);
      raw.sightRange = t->sightRange;
      raw.preference = t->preference;
      targets.push_back(raw);
    }
    GameObject* player = bots::playerside::GroundPlayerObject();
    // Read once: bots without an enemy go on walking to where the player stood at the moment of
    // copying.
    keyObject = player ? ToBt(player->transform().position()) : btVector3(0, 0, 0);
    // Comes after both `info` and `targets` are filled, because AddBot writes the bot's number
    // into them.
    for (const Ref<AIproperties>& b : level.bots) AddBot(*b, originals, ourTargets);
  }
  ~RawFrame() {
    // The world still exists here but the objects are about to go, and it must not be left holding
    // pointers to them. The nav mesh and shapes are the level's and are not freed.
    for (auto& o : objects) world.removeCollisionObject(o.get());
    dtFreeCrowd(crowd);
    dtFreeNavMeshQuery(query);
  }

  static btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }

  btVector3 keyObject;  // where bots without an enemy walk to: the player

  // Takes the settings of one bot's components into a plain struct, ties it to its target and body
  // parts, and puts an agent for it into the crowd. Nothing of the game's components is read again
  // afterwards.
  void AddBot(AIproperties& p, const std::vector<const btCollisionObject*>& originals,
              const std::vector<AITarget*>& ourTargets) {
    Bot b;
    const AIBase& base = *p._Basescriptref;
    const AIGun& gun = *p._Gunscript;
    const AIRotateToAim& aim = *p._Rotatetoaimref;
    const NavMeshAgent& agent = *p._Thisagent;
    const AIHealth& health = *p._Healthscriptref;
    const Transform& root = *p.transform();
    b.target = static_cast<int>(std::find(ourTargets.begin(), ourTargets.end(), p._Targetscriptref.get()) -
                                ourTargets.begin());
    // `bots.size()` is the index the new bot gets at the push_back below; the body parts are
    // marked with the same number.
    targets[static_cast<size_t>(b.target)].bot = static_cast<int>(bots.size());
    for (const Ref<Collider>& part : health.bodyColliders) {
      const btRigidBody* theirs = part->attachedRigidbody()->state().body.get();
      const auto at = std::find(originals.begin(), originals.end(), theirs);
      // A part whose body is not in the Bullet world has no copy, so it is left out and neither
      // moves nor can be struck.
      if (at == originals.end()) continue;
      const size_t index = static_cast<size_t>(at - originals.begin());
      info[index].bot = static_cast<int>(bots.size());
      b.parts.push_back({btRigidBody::upcast(objects[index].get()), ToBt(part->transform()->localPosition())});
    }
    const Transform& spawn = gun.bulletSpawnPoint ? gun.bulletSpawnPoint->transform() : *gun.transform();
    // Stored relative to the root so that Muzzle can rebuild the point from the agent's place and
    // yaw alone. A gun without a spawn point fires from its own position.
    b.spawnLocal = ToBt(root.InverseTransformPoint(spawn.position()));
    b.cover = p._Coverfinderref && p._Coverfinderref->isActiveAndEnabled();
    b.idleSpeed = base.idleSpeed;
    b.runSpeed = base.runSpeed;
    b.thinkInterval = base.thinkInterval;
    b.searchRadius = base.searchRadius;
    b.searchTime = base.searchTime;
    b.overrideTime = base.overrideTime;
    b.newWanderDistance = base.newWanderPointDistance;
    // A random first moment spreads the bots' thinking over the interval. Starting together, they
    // would cast all their sight rays in the same frame.
    b.nextThink = now + random.Range(0, b.thinkInterval);
    b.fireInterval = gun.fireInterval;
    b.burstShots = gun.burstShots;
    b.burstPause = gun.burstPause;
    b.pellets = gun.pellets;
    b.spread = gun.spread;
    b.range = gun.range;
    b.bulletSpeed = gun.bulletSpeed;
    b.homing = gun.homing;
    b.damage = gun.Applydamagevalue;
    b.turnSpeed = aim.turnSpeed;
    b.reactionTime = aim.reactionTime;
    b.reactionJitter = aim.reactionJitter;
    b.aimError = aim.aimError;
    b.aimErrorPerMetre = aim.aimErrorPerMetre;
    b.aimErrorPerSpeed = aim.aimErrorPerSpeed;
    b.aimSettleTime = aim.aimSettleTime;
    b.aimSettled = aim.aimSettled;
    b.recoilPerShot = aim.recoilPerShot;
    b.recoilFade = aim.recoilFade;
    b.flinch = aim.flinch;
    b.aimErrorInterval = aim.aimErrorInterval;
    b.aimedAngle = aim.aimedAngle;
    b.radius = agent.radius();
    b.height = agent.height();
    b.acceleration = agent.acceleration();
    b.stopping = agent.stoppingDistance();
    b.speed = agent.speed();
    b.angularSpeed = agent.angularSpeed();
    b.health = health.health;
    b.shields = health.shields;
    b.maxShields = health.maxShields;
    b.regenDelay = health.shieldRegenDelay;
    b.regenRate = health.shieldRegenRate;
    dtCrowdAgentParams params = Params(b);
    const Vector3 feet = root.position();
    dtPolyRef ref;
    float pt[3];
    if (!Nearest(ToBt(feet), btVector3(2, 4, 2), &ref, pt)) return;
    // The agent starts at the mesh point found, not exactly at the bot's feet.
    b.agent = crowd->addAgent(pt, &params);
    // The agent was added with this speed, so StepCrowd has nothing to send until MoveTo changes
    // it.
    b.appliedSpeed = b.speed;
    bots.push_back(std::move(b));
  }

  // Built whole each time, since the crowd takes a complete set even when only the speed differs.
  // The ranges grow with the body: a radius of 0.5 m looks 2.5 m round for neighbours and 15 m
  // ahead to straighten its path.
  dtCrowdAgentParams Params(const Bot& b) const {
    dtCrowdAgentParams p{};
    p.radius = b.radius;
    p.height = b.height;
    p.maxAcceleration = b.acceleration;
    p.maxSpeed = b.speed;
    p.collisionQueryRange = b.radius * 5.0f;
    p.pathOptimizationRange = b.radius * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    return p;
  }

  // `extents` are half sizes: 2 searches 2 m to either side. Detour also reports success when the
  // box holds no polygon, so the reference has to be checked as well.
  bool Nearest(const btVector3& p, const btVector3& extents, dtPolyRef* ref, float out[3]) const {
    const float c[3] = {p.x(), p.y(), p.z()};
    const float e[3] = {extents.x(), extents.y(), extents.z()};
    *ref = 0;
    return dtStatusSucceed(query->findNearestPoly(c, e, &filter, ref, out)) && *ref != 0;
  }
  // The nearest mesh point within `reach` metres of `p`.
  bool Sample(const btVector3& p, float reach, btVector3& out) const {
    dtPolyRef ref;
    float pt[3];
    if (!Nearest(p, btVector3(reach, reach, reach), &ref, pt)) return false;
    out.setValue(pt[0], pt[1], pt[2]);
    // The search box reaches further at its corners than `reach`: with 2 m, a point 1.5 m off on
    // each axis is 2.6 m away and is refused here. `out` is already written by then, so use it
    // only when the result is true.
    return out.distance(p) <= reach;
  }

  // Every solid hit of the ray from `from` along unit `dir` for `length` metres, nearest first.
  void RayAll(const btVector3& from, const btVector3& dir, float length, int mask) {
    const btVector3 to = from + dir * length;
    RawAllHits cb(hits);
    // An object answers if its group is in `mask` and its own mask holds kSolidMaskBit, so the
    // group set here is what limits the ray to solid objects.
    cb.m_collisionFilterGroup = kSolidMaskBit;
    cb.m_collisionFilterMask = mask;
    world.rayTest(from, to, cb);
    // Bullet reports hits in no useful order. The stable sort keeps that order among equal
    // fractions.
    std::stable_sort(hits.begin(), hits.end(), [](const RawRayHit& a, const RawRayHit& b) { return a.fraction < b.fraction; });
    ++count.allRays;
  }
  // The nearest solid object on the ray that `accept` takes, or nullptr; `fraction` gets its
  // share of the length.
  template <class Accept>
  const btCollisionObject* RayNearest(const btVector3& from, const btVector3& dir, float length, int mask,
                                      const Accept& accept, float* fraction = nullptr) {
    RawNearest<Accept> cb(accept);
    cb.m_collisionFilterGroup = kSolidMaskBit;
    cb.m_collisionFilterMask = mask;
    world.rayTest(from, from + dir * length, cb);
    ++count.allRays;
    // Stays 1 when nothing was struck, so the full length is then free.
    if (fraction) *fraction = cb.m_closestHitFraction;
    return cb.m_collisionObject;
  }
  // Valid for objects of this world, whose user index the constructor set.
  const ObjectInfo& Of(const btCollisionObject* o) const { return info[static_cast<size_t>(o->getUserIndex())]; }

  btVector3 Position(const Target& t) const {
    if (t.bot < 0) return t.position;
    // `npos` is the agent's place on the nav mesh, that is the bot's feet, as the last StepCrowd
    // left it.
    const float* p = crowd->getAgent(bots[static_cast<size_t>(t.bot)].agent)->npos;
    return {p[0], p[1], p[2]};
  }
  btVector3 AimPoint(const Target& t) const { return Position(t) + Rotated(t.yaw, t.aimOffset); }
  btVector3 EyePoint(const Target& t) const { return Position(t) + Rotated(t.yaw, t.eyeOffset); }
  // Reads the teams from `self`'s side only, so A can count B as an enemy without the reverse
  // being so.
  bool IsEnemy(int self, int other) const {
    const Target& a = targets[static_cast<size_t>(self)];
    const Target& b = targets[static_cast<size_t>(other)];
    return self != other && b.active &&
           std::find(a.enemyTeams.begin(), a.enemyTeams.end(), b.team) != a.enemyTeams.end();
  }
  // One ray from the eye to the other's aim point, passing through the bot's own body. The other
  // is seen when nothing is in the way or when the first thing struck is part of it; a third body
  // in between hides it.
  bool CanSee(int self, int other) {
    const btVector3 eye = EyePoint(targets[static_cast<size_t>(self)]);
    const btVector3 to = AimPoint(targets[static_cast<size_t>(other)]) - eye;
    const float distance = to.length();
    if (distance > targets[static_cast<size_t>(self)].sightRange) return false;
    // Under a millimetre there is no direction to divide out, and nothing can stand between.
    if (distance < 1e-3f) return true;
    const auto notOurs = [&](const btCollisionObject* o) { return Of(o).owner != self; };
    const btCollisionObject* first = RayNearest(eye, to / distance, distance, kDefaultLayers, notOurs);
    return !first || Of(first).owner == other;
  }
  int FindVisibleEnemy(int self, int current) {
    const Target& me = targets[static_cast<size_t>(self)];
    const btVector3 here = Position(me);
    int best = -1;
    float bestScore = 0;
    for (size_t i = 0; i < targets.size(); ++i) {
      const int other = static_cast<int>(i);
      if (!IsEnemy(self, other)) continue;
      const float d = here.distance(Position(targets[i]));
      // The lowest score wins. The floor of 0.01 keeps a preference of zero from dividing by zero.
      float score = d / std::max(targets[i].preference, 0.01f);
      if (other == current) score /= AITarget::kKeepCurrent;
      // The cheap tests come before the ray: an enemy that cannot beat the best so far costs none.
      // The number of rays thus depends on the order of `targets`, which is kept the same as the
      // level's for the comparison of work.
      if (d > me.sightRange || (best >= 0 && score >= bestScore)) continue;
      if (!CanSee(self, other)) continue;
      best = other;
      bestScore = score;
    }
    return best;
  }

  // ------------------------------------------------------------ the agent
  const dtCrowdAgent* AgentOf(const Bot& b) const { return crowd->getAgent(b.agent); }
  btVector3 Here(const Bot& b) const {
    const float* p = AgentOf(b)->npos;
    return {p[0], p[1], p[2]};
  }
  bool PathPending(const Bot& b) const {
    const unsigned char s = AgentOf(b)->targetState;
    return s == DT_CROWDAGENT_TARGET_REQUESTING || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
  }
  bool HasPath(const Bot& b) const {
    return b.hasDestination && !b.arrived && AgentOf(b)->targetState == DT_CROWDAGENT_TARGET_VALID;
  }
  // Path length still to go. A path being worked out counts as infinite, so that it is not taken
  // for an arrival; no destination counts as 0.
  float Remaining(const Bot& b) const {
    if (!b.hasDestination) return 0.0f;
    if (PathPending(b)) return std::numeric_limits<float>::infinity();
    const dtCrowdAgent* ag = AgentOf(b);
    const btVector3 target(b.targetPos[0], b.targetPos[1], b.targetPos[2]);
    btVector3 prev(ag->npos[0], ag->npos[1], ag->npos[2]);
    if (b.arrived || ag->ncorners == 0) return prev.distance(target);
    float sum = 0;
    for (int i = 0; i < ag->ncorners; ++i) {
      const btVector3 c(ag->cornerVerts[i * 3], ag->cornerVerts[i * 3 + 1], ag->cornerVerts[i * 3 + 2]);
      sum += prev.distance(c);
      prev = c;
    }
    // The crowd knows only the next few corners. If the last of them is not the path's end, the
    // rest is taken as a straight line: legs of 3 m and 4 m with 10 m left make 17 m, which may be
    // less than the true way.
    if (!(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) sum += prev.distance(target);
    return sum;
  }
  void ResetPath(Bot& b) {
    b.hasDestination = false;
    b.arrived = false;
    // With the reference cleared, MoveTo no longer reads the old `targetPos`.
    b.targetRef = 0;
    crowd->resetMoveTarget(b.agent);
  }
  void SetDestination(Bot& b, const btVector3& point) {
    b.hasDestination = true;
    b.arrived = false;
    dtPolyRef ref;
    float pt[3];
    // No mesh within 5 m to the side and 10 m up or down: the old path is dropped too, and the bot
    // comes to a stop.
    if (!Nearest(point, btVector3(5, 10, 5), &ref, pt)) {
      crowd->resetMoveTarget(b.agent);
      b.hasDestination = false;
      return;
    }
    b.targetRef = ref;
    // The point on the mesh is kept, not the one asked for, as this is where the agent can really
    // arrive.
    std::copy(pt, pt + 3, b.targetPos);
    crowd->requestMoveTarget(b.agent, ref, pt);
  }
  // The walkable point for `point`: on the mesh near it, below it, or the nearest within 20 m.
  bool GroundPointBelow(const btVector3& point, btVector3& out) {
    if (Sample(point, 2.0f, out)) return true;
    RayAll(point, btVector3(0, -1, 0), AIBase::kGroundProbe, kAllLayers);
    for (const RawRayHit& h : hits) {
      // Roofs of cover, body parts and other things that are not ground are passed over. The first
      // walkable hit settles the matter: if the mesh is out of reach from there, lower ones are
      // not tried.
      if (!Of(h.object).walkable) continue;
      const btVector3 at = point + btVector3(0, -1, 0) * (h.fraction * AIBase::kGroundProbe);
      if (Sample(at, AIBase::kOffMeshReach, out)) return true;
      break;
    }
    return Sample(point, AIBase::kOffMeshReach, out);
  }
  void MoveTo(Bot& b, const btVector3& target, float speed) {
    btVector3 point;
    // With no walkable point the bot keeps its present speed and path.
    if (!GroundPointBelow(target, point)) return;
    b.speed = speed;
    const btVector3 destination = b.targetRef ? btVector3(b.targetPos[0], b.targetPos[1], b.targetPos[2]) : Here(b);
    // A goal that has moved by no more than 1 m keeps the path in use, so following a walking
    // enemy does not ask for a new path at each thought.
    if (!HasPath(b) || destination.distance(point) > 1.0f) SetDestination(b, point);
  }
  bool RandomPointNear(const btVector3& centre, float radius, btVector3& out) {
    // Four tries, each taking a mesh point within 4 m of a random spot in the disc. The caller
    // must cope with none of them succeeding.
    for (int attempt = 0; attempt < 4; ++attempt) {
      float x, y;
      random.InsideUnitCircle(x, y);
      if (Sample(centre + btVector3(x * radius, 0, y * radius), 4.0f, out)) return true;
    }
    return false;
  }

  // ------------------------------------------------------------ aiming
  btVector3 Muzzle(const Bot& b) const {
    return Here(b) + Rotated(targets[static_cast<size_t>(b.target)].yaw, b.spawnLocal);
  }
  void SetAimTarget(Bot& b, int target) {
    // Keeping the same target changes nothing, so reaction time and settling run on from thought
    // to thought instead of starting over.
    if (target == b.aimTarget) return;
    b.aimTarget = target;
    if (target < 0) {
      b.aimForward = Rotated(targets[static_cast<size_t>(b.target)].yaw, btVector3(0, 0, 1));
      return;
    }
    b.acquiredAt = b.settleFrom = now;
    const float jitter = std::clamp(b.reactionJitter, 0.0f, 1.0f);
    // A reaction time of 0.3 s with a jitter of 0.2 gives 0.24 to 0.36 s, drawn anew for each new
    // target.
    b.reaction = std::max(0.0f, b.reactionTime) * random.Range(1.0f - jitter, 1.0f + jitter);
    b.recoil = b.targetSpeed = 0;
    b.tracked = false;
    // A time already past makes the next Aim draw a fresh error for this target.
    b.nextError = 0;
  }
  // Two conditions: the body faces the target within `aimedAngle`, and the reaction time since it
  // was acquired is over. The aim error does not hold back a shot.
  bool ReadyToFire(const Bot& b) const {
    if (b.aimTarget < 0) return false;
    const Target& me = targets[static_cast<size_t>(b.target)];
    const btVector3 to = Flat(Position(targets[static_cast<size_t>(b.aimTarget)]) - Here(b));
    bool aimed = true;
    if (to.length2() >= 1e-4f) {
      // Wrapped first: from a heading of 179 degrees to one of -179 the raw difference is -358,
      // but the turn is 2.
      aimed = std::fabs(WrapAngle(Yaw(to) - me.yaw)) <= b.aimedAngle * SIMD_RADS_PER_DEG;
    }
    return aimed && now - b.acquiredAt >= b.reaction;
  }
  float ErrorRadius(const Bot& b) const {
    const float distance = Muzzle(b).distance(AimPoint(targets[static_cast<size_t>(b.aimTarget)]));
    const float baseError = std::max(0.0f, b.aimError + b.aimErrorPerMetre * distance + b.aimErrorPerSpeed * b.targetSpeed);
    const float settled = std::clamp(b.aimSettled, 0.0f, 1.0f);
    const float aimed = std::max(0.0f, now - b.settleFrom);
    // The error shrinks towards its settled share as the bot keeps aiming. With a base of 1 m and
    // a share of 0.2 it starts at 1 m, is 0.49 m after one `aimSettleTime`, and a recoil of 0.5
    // makes that 0.74 m.
    return baseError * (settled + (1 - settled) * std::exp(-aimed / std::max(b.aimSettleTime, 1e-3f))) * (1 + b.recoil);
  }
  void DrawError(Bot& b) {
    if (b.aimTarget < 0) return;
    btVector3 line = AimPoint(targets[static_cast<size_t>(b.aimTarget)]) - Muzzle(b);
    if (line.length2() < 1e-6f) line = Rotated(targets[static_cast<size_t>(b.target)].yaw, btVector3(0, 0, 1));
    line.normalize();
    btVector3 side = btVector3(0, 1, 0).cross(line);
    // Straight up or down, the cross product with the up axis vanishes and any level direction
    // will do.
    if (side.length2() < 1e-6f) side.setValue(1, 0, 0);
    side.normalize();
    const btVector3 up = line.cross(side);
    float x, y;
    random.InsideUnitCircle(x, y);
    const float r = ErrorRadius(b);
    // `side` and `up` are unit vectors square to the line of fire, so the error is a shift across
    // the target in metres, never nearer or farther.
    b.error = side * (x * r) + up * (y * r);
  }
  void Aim(Bot& b, float dt) {
    if (b.aimTarget < 0) return;
    Target& me = targets[static_cast<size_t>(b.target)];
    const btVector3 seen = Position(targets[static_cast<size_t>(b.aimTarget)]);
    // A smoothed speed: each frame closes dt / 0.25 of the gap to the newly measured one, 8% at
    // 0.02 s, so one jerk of the target hardly widens the error.
    if (b.tracked) b.targetSpeed += (seen.distance(b.lastTargetPosition) / dt - b.targetSpeed) * std::min(1.0f, dt / 0.25f);
    b.lastTargetPosition = seen;
    b.tracked = true;
    // Exponential, so the fade does not depend on the frame length: about 37% is left after
    // `recoilFade` seconds.
    if (b.recoil > 0) b.recoil *= std::exp(-dt / std::max(b.recoilFade, 1e-3f));
    if (now >= b.nextError) {
      b.nextError = now + b.aimErrorInterval;
      DrawError(b);
    }
    const btVector3 to = Flat(seen - Here(b));
    if (to.length2() > 1e-4f) {
      const float turn = WrapAngle(Yaw(to) - me.yaw);
      const float step = b.turnSpeed * SIMD_RADS_PER_DEG * dt;
      // The body turns at a limited rate: 180 degrees a second is 3.6 degrees in a frame of 0.02
      // s. The clamp also stops it from swinging past the target.
      me.yaw = WrapAngle(me.yaw + std::clamp(turn, -step, step));
    }
    // Worked out after the turn, because the muzzle moves with the yaw. The gun's line itself has
    // no turning limit.
    const btVector3 look = AimPoint(targets[static_cast<size_t>(b.aimTarget)]) + b.error - Muzzle(b);
    if (look.length2() > 1e-10f) b.aimForward = look.normalized();
  }

  // ------------------------------------------------------------ fighting
  void Fire(Bot& b, int self) {
    ++count.shots;
    // The shot's own ray: does it reach the player?
    const btVector3 muzzle = Muzzle(b);
    // Tests `bot`, not `owner`: the ray starts at the gun, among the shooter's own body parts.
    const auto notOurs = [&](const btCollisionObject* o) { return Of(o).bot != self; };
    if (const btCollisionObject* first = RayNearest(muzzle, b.aimForward, 1000.0f, kDefaultLayers, notOurs)) {
      if (Of(first).player) ++playerHits;
    }
    // Pellets leave along the true line to the aim point, without `error`; what scatters them is
    // `spread`.
    btVector3 aim = AimPoint(targets[static_cast<size_t>(b.aimTarget)]) - muzzle;
    aim = aim.length2() > 1e-12f ? aim.normalized() : b.aimForward;
    for (int i = 0; i < b.pellets; ++i) {
      btVector3 direction = aim;
      if (b.spread > 0) {
        // Degrees become the radius of a ball round the tip of the unit direction: 5 degrees gives
        // 0.087. The cap at 60 keeps the tangent from running away towards 90.
        const float t = std::tan(std::min(b.spread, 60.0f) * SIMD_RADS_PER_DEG);
        direction = (aim + random.InsideUnitSphere() * t).normalized();
      }
      Bullet* slot = nullptr;
      for (Bullet& bullet : bullets) {
        if (!bullet.flying) {
          slot = &bullet;
          break;
        }
      }
      // Growing the vector may move all the bullets, so the slot pointer is good only for the
      // assignment that follows.
      if (!slot) slot = &bullets.emplace_back();
      *slot = Bullet{muzzle, direction, std::max(0.0f, b.bulletSpeed), 0.0f, b.damage, self,
                     b.homing ? b.aimTarget : -1, true};
    }
  }
  void Damage(int botIndex, float amount, const btVector3& direction) {
    Bot& b = bots[static_cast<size_t>(botIndex)];
    // Written this way round so that a NaN is refused along with zero and negative amounts.
    if (!(amount > 0)) return;
    count.damage += amount;
    b.lastDamage = now;
    // Shields take the hit first: 50 against shields of 30 uses them up and costs 20 health.
    const float absorbed = std::min(b.shields, amount);
    b.shields -= absorbed;
    b.health -= amount - absorbed;
    // Flinch, then cover or a look back along the hit.
    if (b.aimTarget >= 0) {
      // A hit unsettles the aim: the error starts large again, recoil is added, and a new error is
      // drawn at the next Aim.
      b.settleFrom = now;
      b.recoil += std::max(0.0f, b.flinch);
      b.nextError = 0;
    }
    const btVector3 here = Here(b);
    btVector3 back = Flat(-direction);
    back = back.length2() > 0 ? back.normalized() : back;
    // The shooter is not looked up; the threat is assumed 20 m back along the bullet's path.
    const btVector3 threat = here + back * 20.0f;
    btVector3 point;
    if (b.cover && FindCover(here, threat + btVector3(0, 1.2f, 0), point)) {
      b.override = Bot::Override::kCover;
      b.overridePoint = point;
      b.overrideUntil = now + b.overrideTime;
      return;
    }
    // A bot that already fights somebody does not turn away to look for the source of the hit.
    if (b.enemy >= 0) return;
    b.override = Bot::Override::kInvestigate;
    b.overridePoint = here + back * 8.0f;
    b.overrideUntil = now + b.overrideTime;
    // The bot thinks at its next Update rather than waiting out its interval.
    b.nextThink = now;
  }
  // Looks at the obstacles within 20 m, takes a point behind each as seen from `threat`, and keeps
  // the one nearest to the bot. `best` is set only when the result is true.
  bool FindCover(const btVector3& here, const btVector3& threat, btVector3& best) {
    probeShape.setUnscaledRadius(20.0f);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), here));
    RawOverlap cb(&probe, touching);
    cb.m_collisionFilterGroup = kSolidMaskBit;
    cb.m_collisionFilterMask = kAllLayers;
    world.contactTest(&probe, cb);
    ++count.overlaps;
    float bestDistance = 1e30f;
    bool found = false;
    for (const btCollisionObject* c : touching) {
      if (!Of(c).cover) continue;
      btVector3 min, max;
      c->getCollisionShape()->getAabb(c->getWorldTransform(), min, max);
      const btVector3 centre = (min + max) * 0.5f;
      btVector3 away = Flat(centre - threat);
      // A threat right above or below the centre has no far side to hide on.
      if (away.length2() < 1e-12f) continue;
      away.normalize();
      // Half the larger side plus 1.5 m: an obstacle of 4 by 2 m puts the point 3.5 m from its
      // centre, beyond its box on either axis.
      const float reach = std::max(max.x() - min.x(), max.z() - min.z()) * 0.5f + 1.5f;
      btVector3 point;
      if (!Sample(centre + away * reach, 3.0f, point)) continue;
      const btVector3 eye = point + btVector3(0, 1.2f, 0);
      const float length = threat.distance(eye);
      if (length <= 1e-6f) continue;
      RayAll(threat, (eye - threat) / length, length, kAllLayers);
      bool blocked = false;
      // This very obstacle must cross the line from the threat to a head 1.2 m above the point.
      // Another wall in the way does not make it cover.
      for (const RawRayHit& h : hits) blocked = blocked || h.object == c;
      if (!blocked) continue;
      const float d = here.distance(point);
      if (d < bestDistance) {
        bestDistance = d;
        best = point;
        found = true;
      }
    }
    return found;
  }
  // Chooses what the bot does until its next thought, by rank: an enemy in sight, then a place a
  // hit sent it to, then a search where the enemy was last seen, then the walk to the player.
  void Think(Bot& b) {
    const int seen = FindVisibleEnemy(b.target, b.enemy);
    if (seen >= 0) {
      b.enemy = seen;
      b.hasLastSeen = true;
      b.lastSeen = Position(targets[static_cast<size_t>(seen)]);
      b.lastSeenTime = now;
      SetAimTarget(b, seen);
      if (b.override == Bot::Override::kCover && now < b.overrideUntil) {
        MoveTo(b, b.overridePoint, b.runSpeed);
      } else if (Here(b).distance(b.lastSeen) > b.range * 0.9f) {
        // Closes in to 90% of the range although firing is allowed at the full range: with 50 m it
        // walks on until 45 m, so a small step back by the enemy does not stop the fire.
        MoveTo(b, b.lastSeen, b.runSpeed);
      } else {
        ResetPath(b);
      }
      return;
    }
    b.enemy = -1;
    SetAimTarget(b, -1);
    if (b.override != Bot::Override::kNone) {
      if (now > b.overrideUntil) {
        b.override = Bot::Override::kNone;
      } else {
        MoveTo(b, b.overridePoint, b.runSpeed);
        return;
      }
    }
    if (b.hasLastSeen && now - b.lastSeenTime < b.searchTime) {
      // A new spot is taken only on reaching the old one. While the path is pending the bot waits,
      // or it would change its mind at each thought.
      if (!b.hasIdlePoint || (!PathPending(b) && Remaining(b) <= b.newWanderDistance)) {
        // If no point is found the flag goes false, and the next thought tries again.
        b.hasIdlePoint = RandomPointNear(b.lastSeen, b.searchRadius, b.idlePoint);
      }
      if (b.hasIdlePoint) MoveTo(b, b.idlePoint, b.runSpeed);
      return;
    }
    b.hasLastSeen = false;
    MoveTo(b, keyObject, b.idleSpeed);
  }
  // Thinks, fires, then aims, in that order: a shot leaves with the gun line and heading set by
  // the previous frame's Aim.
  void Update(size_t index, float dt) {
    Bot& b = bots[index];
    if (now >= b.nextThink) {
      b.nextThink = now + b.thinkInterval;
      Think(b);
    }
    if (b.enemy >= 0 && Here(b).distance(Position(targets[static_cast<size_t>(b.enemy)])) <= b.range &&
        ReadyToFire(b) && now >= b.nextShot) {
      Fire(b, static_cast<int>(index));
      // With bursts of 3, the first two shots are each followed by `fireInterval` and the third by
      // `burstPause`. The maximum treats a setting of 0 as single shots.
      if (++b.shotInBurst >= std::max(1, b.burstShots)) {
        b.shotInBurst = 0;
        b.nextShot = now + b.burstPause;
      } else {
        b.nextShot = now + b.fireInterval;
      }
      b.recoil += std::max(0.0f, b.recoilPerShot);
      // Drawn after the recoil is added, so the kick widens the very next shot's error.
      DrawError(b);
      b.nextError = now + b.aimErrorInterval;
    }
    Aim(b, dt);
    if (b.shields < b.maxShields && now - b.lastDamage >= b.regenDelay) {
      b.shields = std::min(b.maxShields, b.shields + b.regenRate * dt);
    }
  }
  void FlyBullets(float dt) {
    for (Bullet& bullet : bullets) {
      if (!bullet.flying) continue;
      if (bullet.homingTarget >= 0) {
        const btVector3 want = (AimPoint(targets[static_cast<size_t>(bullet.homingTarget)]) - bullet.position).normalized();
        const float angle = bullet.direction.angle(want);
        // A homing bullet turns at most 90 degrees a second, 1.8 degrees in a frame of 0.02 s.
        const float step = 90.0f * SIMD_RADS_PER_DEG * dt;
        // Moves by the share of the angle this step allows. The test avoids dividing by an angle
        // of nearly zero when the bullet is already on course.
        if (angle > 1e-6f) bullet.direction = bullet.direction.lerp(want, std::min(1.0f, step / angle)).normalized();
      }
      // The ray is as long as the frame's flight, so a fast bullet cannot jump over something thin
      // between two frames.
      const float step = bullet.speed * dt;
      const int own = bots[static_cast<size_t>(bullet.shooter)].target;
      bool struck = false;
      // Objects of the shooter's own target are passed through, as the bullet starts beside them.
      const auto notOwn = [&](const btCollisionObject* o) { return Of(o).owner != own; };
      float fraction = 1.0f;
      if (step > 0) {
        if (const btCollisionObject* first = RayNearest(bullet.position, bullet.direction, step, kDefaultLayers, notOwn, &fraction)) {
          const ObjectInfo& o = Of(first);
          struck = true;
          bullet.position += bullet.direction * (fraction * step);
          bullet.flying = false;
          if (o.hitBox && o.bot >= 0 && damageOn) {
            // A body part takes the hit twice: once as a hit box and once as an armoured or
            // free-moving part.
            Damage(o.bot, bullet.damage * o.multiplier, bullet.direction);
            Damage(o.bot, bullet.damage * o.multiplier, bullet.direction);
          }
        }
      }
      if (struck) continue;
      bullet.position += bullet.direction * step;
      bullet.flown += dt;
      // Two seconds of flight, about 100 frames, then the slot is free; the reach is twice the
      // speed.
      if (bullet.flown >= 2.0f) bullet.flying = false;
    }
  }
  // Applies changed speeds, stops the agents that have come close enough, and moves the crowd.
  // Stops are decided before the update, so they act in the same step.
  void StepCrowd(float dt) {
    for (Bot& b : bots) {
      if (b.appliedSpeed != b.speed) {
        const dtCrowdAgentParams p = Params(b);
        crowd->updateAgentParameters(b.agent, &p);
        b.appliedSpeed = b.speed;
      }
      const dtCrowdAgent* ag = AgentOf(b);
      if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
        crowd->resetMoveTarget(b.agent);
        // Marked as arrived, HasPath becomes false and the next MoveTo asks for a path again.
        b.arrived = true;
        continue;
      }
      const float speed = std::sqrt(ag->vel[0] * ag->vel[0] + ag->vel[2] * ag->vel[2]);
      // The way needed to brake, v * v / 2a: at 4 m/s with 8 m/s2 it is 1 m. Adding it to the
      // stopping distance makes the bot halt near that distance instead of sliding past it.
      const float braking = b.stopping > 0 && b.acceleration > 0 ? speed * speed / (2 * b.acceleration) : 0.0f;
      const bool following = b.hasDestination && !b.arrived && ag->targetState == DT_CROWDAGENT_TARGET_VALID;
      b.slowTime = following && speed < 0.25f * b.speed ? b.slowTime + dt : 0.0f;
      if (following) {
        const float remaining = Remaining(b);
        // More than a second below a quarter of its speed while near the goal means others stand
        // in the way; the bot settles for where it is rather than pushing on.
        const bool blocked = b.slowTime > 1.0f && remaining <= b.stopping + 4 * b.radius;
        if (remaining <= std::max(b.stopping + braking, 0.05f) || blocked) {
          crowd->resetMoveTarget(b.agent);
          b.arrived = true;
          b.slowTime = 0;
        }
      }
    }
    crowd->update(dt, nullptr);
    // Bots without an enemy face where they walk.
    for (Bot& b : bots) {
      // Aim already turned the others this frame; a second turn here would fight it.
      if (b.enemy >= 0) continue;
      const dtCrowdAgent* ag = AgentOf(b);
      const float vx = ag->vel[0], vz = ag->vel[2];
      // Below 0.1 m/s the direction of the velocity is mere jitter, so the heading is kept.
      if (vx * vx + vz * vz <= 0.01f) continue;
      float& yaw = targets[static_cast<size_t>(b.target)].yaw;
      const float turn = WrapAngle(std::atan2(vx, vz) - yaw);
      const float step = b.angularSpeed * SIMD_RADS_PER_DEG * dt;
      yaw = WrapAngle(yaw + std::clamp(turn, -step, step));
    }
  }

  void Frame(float dt) {
    now += dt;
    for (size_t i = 0; i < bots.size(); ++i) Update(i, dt);
    // Comes before the parts are moved, so sight, shot and bullet rays all meet the bodies where
    // the previous frame put them.
    FlyBullets(dt);
    for (const Bot& b : bots) {
      const float yaw = targets[static_cast<size_t>(b.target)].yaw;
      const btQuaternion q(btVector3(0, 1, 0), yaw);
      const btVector3 at = Here(b);
      // Parts are placed before the Bullet step, which refreshes their bounding boxes; the agents
      // themselves move afterwards, in StepCrowd.
      for (const Part& p : b.parts) p.body->setWorldTransform(btTransform(q, at + Rotated(yaw, p.local)));
    }
    // No substeps: Bullet takes a single step of exactly `dt` and carries no left-over time into
    // the next frame.
    world.stepSimulation(dt, 0, dt);
    StepCrowd(dt);
  }

  uint64_t playerHits = 0;
  // Bot bullets hurt bots only once the player is on the ground.
  bool damageOn = bots::playerside::PlayerHasLanded();
};

// Our side's count of the same work over `frames` frames of `level`.
WorkCount CountOurs(Level& level, int frames) {
  PhysicsWorld::Impl& ours = PhysicsWorld::Get()->impl();
  std::vector<detail::QueryRecord> log;
  WorkCount c;
  double health = 0;
  // Health and shields together, so a hit that shields absorb still shows as damage.
  auto sum = [&] {
    double total = 0;
    for (const Ref<AIproperties>& b : level.bots) {
      total += static_cast<double>(b->_Healthscriptref->health) + static_cast<double>(b->_Healthscriptref->shields);
    }
    return total;
  };
  const int shots = level.Shots();
  health = sum();
  // The log is a local vector: it must be unhooked before this returns, or later queries would
  // write into a dead one.
  ours.queryLog = &log;
  for (int f = 0; f < frames; ++f) level.engine.Frame(kFrame);
  ours.queryLog = nullptr;
  for (const detail::QueryRecord& q : log) {
    // Our scripts ask for every hit or for the nearest one they accept: both are one ray.
    if (q.type == detail::QueryRecord::Type::kAllRays || q.type == detail::QueryRecord::Type::kClosestRay) ++c.allRays;
    if (q.type == detail::QueryRecord::Type::kSphereOverlap) ++c.overlaps;
  }
  c.shots = static_cast<uint64_t>(level.Shots() - shots);
  c.damage = health - sum();
  return c;
}

void BM_LevelFrameRawLibraries(benchmark::State& state) {
  Level level(static_cast<int>(state.range(0)));
  // Copies the level before CountOurs plays it on, so both fights begin from the same state.
  // Declared after `level`, it is also destroyed before the shapes it borrows.
  RawFrame raw(level);
  const WorkCount ours = CountOurs(level, kMeasuredFrames);
  // Only the raw frames are timed; our own frames above ran during the set-up.
  for (auto _ : state) raw.Frame(kFrame);
  const double frames = static_cast<double>(state.iterations());
  const WorkCount& mine = raw.count;
  state.counters["bots"] = static_cast<double>(raw.bots.size());
  state.counters["shots/frame"] = static_cast<double>(mine.shots) / frames;
  state.counters["ours shots/frame"] = static_cast<double>(ours.shots) / frames;
  state.counters["rays/frame"] = static_cast<double>(mine.allRays) / frames;
  state.counters["ours rays/frame"] = static_cast<double>(ours.allRays) / frames;
  state.counters["overlaps/frame"] = static_cast<double>(mine.overlaps) / frames;
  state.counters["ours overlaps/frame"] = static_cast<double>(ours.overlaps) / frames;
  state.counters["damage/frame"] = mine.damage / frames;
  state.counters["ours damage/frame"] = ours.damage / frames;
  // Both fights must do about the same work, or the ratio measures something else.
  auto near = [](double a, double b) { return std::fabs(a - b) <= 0.15 * std::max(std::fabs(a), std::fabs(b)) + 1.0; };
  // The allowance is 15% of the larger figure plus 1, on totals over the run: 1000 against 860
  // passes, 1000 against 840 does not. The 1 lets counts near zero agree.
  if (raw.bots.size() != level.bots.size() || !near(mine.shots, ours.shots) || !near(mine.allRays, ours.allRays) ||
      !near(mine.overlaps, ours.overlaps)) {
    const std::string what = "the raw fight does not do the same work as ours: shots " + std::to_string(mine.shots) +
                             " against " + std::to_string(ours.shots) + ", rays " + std::to_string(mine.allRays) +
                             " against " + std::to_string(ours.allRays) + ", overlaps " +
                             std::to_string(mine.overlaps) + " against " + std::to_string(ours.overlaps);
    // Marks the run as failed, so that no time is reported for a fight that is not comparable.
    state.SkipWithError(what.c_str());
  }
}
BENCHMARK(BM_LevelFrameRawLibraries)->Arg(20)->Arg(40)->Iterations(kMeasuredFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
