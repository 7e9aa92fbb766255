// Cost of one frame of the Sandbox scene (sixteen traffic slots, lights, ground ray casts,
// the distance management) and of building a traffic curve.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "sandbox/spline.h"
#include "scenes/build_list.h"
#include "scenes/sandbox.h"

using namespace platform;

namespace {

void BM_SandboxFrame(benchmark::State& state) {
  Engine engine;
  engine.AddSystem<PhysicsWorld>();
  scenes::RegisterScenes();
  SceneManager::LoadScene(scenes::kSandbox);
  engine.RunFrames(50, 0.02f);
  for (auto _ : state) engine.Frame(0.02f);
}
BENCHMARK(BM_SandboxFrame)->Unit(benchmark::kMicrosecond);

// A closed curve through `range(0)` key points on a circle, 100 samples per segment.
void BM_SplineBuild(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  for (auto _ : state) {
    sandbox::GenericSplineFunction spline(100);
    for (int k = 0; k <= points; ++k) {
      const float a = 2.0f * mathf::kPi * static_cast<float>(k % points) / static_cast<float>(points);
      spline.AddPoint({std::cos(a) * 80.0f, 0.0f, std::sin(a) * 80.0f}, k == points);
    }
    benchmark::DoNotOptimize(spline.pathVector().data());
  }
  state.SetItemsProcessed(state.iterations() * points * 100);
}
BENCHMARK(BM_SplineBuild)->Arg(16)->Arg(40)->Arg(900)->Unit(benchmark::kMicrosecond);

}  // namespace
