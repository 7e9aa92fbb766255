// Ray casts and one physics step of a level-sized world (500 static boxes, 50 bodies), through
// our layer and through raw Bullet doing the same work.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <random>
#include <vector>

#include "platform/core/core.h"
#include "platform/physics/physics.h"

namespace {

using namespace platform;

// Generates the scene data that both worlds and the ray benchmarks read. The fixed seed and the
// single shared instance give both sides identical boxes, spheres, rays and kicks. All draws come
// from one generator, so adding, removing or reordering a draw changes everything generated after
// it.
struct Layout {
  std::vector<Vector3> boxPos, boxSize, bodyPos;
  std::vector<Vector3> rayFrom, rayDir;
  std::vector<Vector3> kicks;  // velocities that keep the spheres rolling, one per sphere and round
  Layout() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> xz(-100, 100), size(1, 8), h(2, 20), d(-1, 1);
    for (int i = 0; i < 500; ++i) {
      boxPos.push_back({xz(rng), 0, xz(rng)});
      boxSize.push_back({size(rng), h(rng), size(rng)});
      // Half the height as centre puts the box's base at y = 0, level with the ground's top face:
      // a box 8 high is centred at 4 and spans 0 to 8.
      boxPos.back().y = boxSize.back().y * 0.5f;
    }
    // Heights run from 30 to 103.5, above the tallest possible box (20). The 1.5 spacing exceeds
    // the sphere diameter of 1, so no two spheres start overlapping whatever x and z are drawn.
    for (int i = 0; i < 50; ++i) bodyPos.push_back({xz(rng) * 0.5f, 30 + i * 1.5f, xz(rng) * 0.5f});
    // The count must stay a power of two, because the ray benchmarks wrap their index with & 1023.
    for (int i = 0; i < 1024; ++i) {
      rayFrom.push_back({xz(rng), 1.5f, xz(rng)});
      Vector3 dir(d(rng), d(rng) * 0.2f, d(rng));
      rayDir.push_back(Normalized(dir) + Vector3(0, 0, 1e-3f));
    }
    std::uniform_real_distribution<float> speed(-6, 6), up(0, 2);
    // Stored flat as 16 rounds of 50. Both Kick methods index it as (round % 16) * 50 + i, so the
    // sphere count and these constants must change together.
    for (int i = 0; i < 50 * 16; ++i) kicks.push_back({speed(rng), up(rng), speed(rng)});
  }
};
const Layout& TheLayout() {
  static Layout layout;
  return layout;
}

struct OurWorld {
  Engine engine;
  PhysicsWorld* world;
  std::vector<Rigidbody*> bodies;
  explicit OurWorld(bool withBodies = true) {
    world = &engine.AddSystem<PhysicsWorld>();
    const Layout& l = TheLayout();
    GameObject* ground = CreateGameObject("Ground");
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({400, 1, 400});
    for (size_t i = 0; i < l.boxPos.size(); ++i) {
      GameObject* go = CreateGameObject("Box");
      go->transform().SetPosition(l.boxPos[i]);
      go->AddComponent<BoxCollider>()->SetSize(l.boxSize[i]);
    }
    // Without bodies the loop ends at once and the vector stays empty, which turns Kick into a
    // no-op and makes Settle return true before any step.
    for (size_t i = 0; withBodies && i < l.bodyPos.size(); ++i) {
      GameObject* go = CreateGameObject("Body");
      go->transform().SetPosition(l.bodyPos[i]);
      go->AddComponent<SphereCollider>()->SetRadius(0.5f);
      bodies.push_back(go->AddComponent<Rigidbody>());
      // Must match the 0.5f drag factor in RawWorld::Step, or the two worlds simulate different
      // motion.
      bodies.back()->SetDrag(0.5f);
    }
    for (int i = 0; i < 100; ++i) world->PhysicsStep(0.02f);
  }
  // Every sphere gets the velocity of kick round `round`, as code setting it would.
  void Kick(size_t round) {
    const Layout& l = TheLayout();
    // Round 17, sphere 3 reads entry 1 * 50 + 3 = 53; round 16 starts again at entry 0.
    for (size_t i = 0; i < bodies.size(); ++i) bodies[i]->SetVelocity(l.kicks[(round % 16) * 50 + i]);
  }
  // Steps until every body sleeps (at most a simulated minute); whether they all do.
  bool Settle() {
    for (int i = 0; i < 3000; ++i) {
      bool all = true;
      for (Rigidbody* rb : bodies) all = all && rb->IsSleeping();
      if (all) return true;
      world->PhysicsStep(0.02f);
    }
    return false;
  }
};

// The same scene built directly on Bullet. Member order matters: the world holds pointers to the
// config, dispatcher, broadphase and solver, so these are declared before it and outlive it.
// Shapes and bodies are declared after it and are therefore destroyed first, which is why the
// destructor has to detach the bodies.
struct RawWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> statics, bodies;
  std::vector<btTransform> poses;
  explicit RawWorld(bool withBodies = true) {
    // Step adds gravity to the velocities itself, so gravity here as well would be applied twice.
    world.setGravity(btVector3(0, 0, 0));
    // Bullet then refreshes bounding boxes for active objects only, sparing the static boxes that
    // work on each step.
    world.setForceUpdateAllAabbs(false);
    const Layout& l = TheLayout();
    auto addStatic = [&](const Vector3& p, const Vector3& s) {
      // btBoxShape takes half extents, so the ground's {400, 1, 400} becomes {200, 0.5, 200}. The
      // vector keeps the shape alive, as the body holds just a raw pointer to it.
      shapes.push_back(std::make_unique<btBoxShape>(btVector3(s.x, s.y, s.z) * 0.5f));
      // Mass 0 is what makes a Bullet body static.
      btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shapes.back().get());
      info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
      info.m_friction = 0.6f;  // as our colliders
      statics.push_back(std::make_unique<btRigidBody>(info));
      world.addRigidBody(statics.back().get());
    };
    addStatic({0, -0.5f, 0}, {400, 1, 400});
    for (size_t i = 0; i < l.boxPos.size(); ++i) addStatic(l.boxPos[i], l.boxSize[i]);
    shapes.push_back(std::make_unique<btSphereShape>(0.5f));
    // One shape serves all spheres. The raw pointer survives growth of the vector, since the shape
    // itself lives on the heap.
    btSphereShape* sphere = static_cast<btSphereShape*>(shapes.back().get());
    for (size_t i = 0; withBodies && i < l.bodyPos.size(); ++i) {
      const Vector3& p = l.bodyPos[i];
      btVector3 inertia;
      sphere->calculateLocalInertia(1, inertia);
      btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, sphere, inertia);
      info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
      info.m_friction = 0.6f;
      bodies.push_back(std::make_unique<btRigidBody>(info));
      bodies.back()->setSleepingThresholds(0.1f, 0.1f);  // resting bodies sleep, as ours
      bodies.back()->setFlags(0);  // no gyroscopic term, as our bodies
      world.addRigidBody(bodies.back().get());
      // Has to follow addRigidBody, which overwrites the body's gravity with the world's.
      bodies.back()->setGravity(btVector3(0, 0, 0));
    }
    // Sized before the warm-up, because Step writes poses[i] for awake bodies.
    poses.resize(bodies.size());
    // Two simulated seconds, outside any timing. A fall in that time is under 20 units, so even
    // the sphere starting at 30 is still above ground level afterwards.
    for (int i = 0; i < 100; ++i) Step(0.02f);
  }
  ~RawWorld() {
    // The world still points at these bodies and is destroyed after them, so they are taken out
    // while both exist.
    for (auto& b : bodies) world.removeRigidBody(b.get());
    for (auto& b : statics) world.removeRigidBody(b.get());
  }
  void Step(float dt) {
    // The engine's drag rule, applied by hand as our layer does, to the bodies awake.
    for (auto& b : bodies) {
      // A sleeping body is not integrated, so adding gravity here would just pile up velocity on
      // it.
      if (b->getActivationState() == ISLAND_SLEEPING) continue;
      // Gravity goes in before drag: from rest with dt 0.02, -9.81 * 0.02 = -0.1962, times 0.99
      // gives about -0.1942.
      btVector3 v = (b->getLinearVelocity() + btVector3(0, -9.81f, 0) * dt) * (1 - 0.5f * dt);
      b->setLinearVelocity(v);
      b->setAngularVelocity(b->getAngularVelocity() * (1 - 0.05f * dt));
    }
    // Zero substeps makes Bullet advance by exactly dt in one step, with no accumulated time or
    // interpolation.
    world.stepSimulation(dt, 0, dt);
    for (size_t i = 0; i < bodies.size(); ++i) {
      // A sleeping body does not move, so the pose copied while it was awake remains correct.
      if (bodies[i]->getActivationState() != ISLAND_SLEEPING) poses[i] = bodies[i]->getWorldTransform();
    }
  }
  void Kick(size_t round) {
    const Layout& l = TheLayout();
    for (size_t i = 0; i < bodies.size(); ++i) {
      const Vector3& v = l.kicks[(round % 16) * 50 + i];
      bodies[i]->setLinearVelocity(btVector3(v.x, v.y, v.z));
      // Setting a velocity does not wake a Bullet body, and Step skips sleepers, so without this a
      // resting sphere would ignore its kick.
      bodies[i]->activate(true);
    }
  }
  bool Settle() {
    for (int i = 0; i < 3000; ++i) {
      bool all = true;
      for (auto& b : bodies) all = all && b->getActivationState() == ISLAND_SLEEPING;
      if (all) return true;
      Step(0.02f);
    }
    return false;
  }
};

void BM_RaycastOurs(benchmark::State& state) {
  OurWorld w;
  const Layout& l = TheLayout();
  size_t i = 0, hits = 0;
  RaycastHit hit;
  for (auto _ : state) {
    hits += Physics::Raycast(l.rayFrom[i], l.rayDir[i], hit, 300.0f, LayerMask::All()) ? 1 : 0;
    i = (i + 1) & 1023;
  }
  // Reported by both ray benchmarks as a cross-check: similar percentages show that the two sides
  // are answering the same queries.
  state.counters["hit%"] = 100.0 * static_cast<double>(hits) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RaycastOurs);

void BM_RaycastRawBullet(benchmark::State& state) {
  RawWorld w;
  const Layout& l = TheLayout();
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    // Bullet takes end points, so the 300 limit passed to Physics::Raycast becomes the segment's
    // length here.
    const Vector3 a = l.rayFrom[i], b = l.rayFrom[i] + l.rayDir[i] * 300.0f;
    btVector3 from(a.x, a.y, a.z), to(b.x, b.y, b.z);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    w.world.rayTest(from, to, cb);
    hits += cb.hasHit() ? 1 : 0;
    // Keeps the compiler from discarding the hit point as an unused result.
    benchmark::DoNotOptimize(cb.m_hitPointWorld);
    i = (i + 1) & 1023;
  }
  state.counters["hit%"] = 100.0 * static_cast<double>(hits) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RaycastRawBullet);

void BM_StepOurs(benchmark::State& state) {
  OurWorld w;
  for (auto _ : state) w.world->PhysicsStep(0.02f);
}
BENCHMARK(BM_StepOurs)->Unit(benchmark::kMicrosecond);

void BM_StepRawBullet(benchmark::State& state) {
  RawWorld w;
  for (auto _ : state) w.Step(0.02f);
}
BENCHMARK(BM_StepRawBullet)->Unit(benchmark::kMicrosecond);

// The same world with every sphere kept moving: each second they are all given new velocities
// (rolling and hopping into the boxes), so none rests.
void BM_StepMovingOurs(benchmark::State& state) {
  OurWorld w;
  size_t step = 0;
  for (auto _ : state) {
    // 50 steps of 0.02 make one second. Step 0 kicks at once, and step 800 reaches round 16, which
    // reuses round 0. The kick is inside the timed loop, so its cost is spread over 50 iterations.
    if (step % 50 == 0) w.Kick(step / 50);
    w.world->PhysicsStep(0.02f);
    ++step;
  }
}
BENCHMARK(BM_StepMovingOurs)->Unit(benchmark::kMicrosecond);

void BM_StepMovingRawBullet(benchmark::State& state) {
  RawWorld w;
  size_t step = 0;
  for (auto _ : state) {
    if (step % 50 == 0) w.Kick(step / 50);
    w.Step(0.02f);
    ++step;
  }
}
BENCHMARK(BM_StepMovingRawBullet)->Unit(benchmark::kMicrosecond);

// The same world once every sphere has come to rest and sleeps.
void BM_StepSettledOurs(benchmark::State& state) {
  OurWorld w;
  // After SkipWithError the timed loop runs no iterations, so a world that is still moving yields
  // an error instead of a misleading time.
  if (!w.Settle()) state.SkipWithError("the spheres did not all come to rest");
  for (auto _ : state) w.world->PhysicsStep(0.02f);
}
BENCHMARK(BM_StepSettledOurs)->Unit(benchmark::kMicrosecond);

void BM_StepSettledRawBullet(benchmark::State& state) {
  RawWorld w;
  if (!w.Settle()) state.SkipWithError("the spheres did not all come to rest");
  for (auto _ : state) w.Step(0.02f);
}
BENCHMARK(BM_StepSettledRawBullet)->Unit(benchmark::kMicrosecond);

// The 501 static boxes alone.
void BM_StepStaticsOnlyOurs(benchmark::State& state) {
  OurWorld w(false);
  for (auto _ : state) w.world->PhysicsStep(0.02f);
}
BENCHMARK(BM_StepStaticsOnlyOurs)->Unit(benchmark::kMicrosecond);

void BM_StepStaticsOnlyRawBullet(benchmark::State& state) {
  // With no spheres, the per-body loops in Step are empty and what remains is stepSimulation over
  // sleeping statics.
  RawWorld w(false);
  for (auto _ : state) w.Step(0.02f);
}
BENCHMARK(BM_StepStaticsOnlyRawBullet)->Unit(benchmark::kMicrosecond);

}  // namespace
