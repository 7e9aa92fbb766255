// Cost of one frame of the Sandbox scene (sixteen traffic slots, lights, ground ray casts,
// the distance management, the mission kit with its character standing still) and of building a
// traffic curve.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/services/application.h"
#include "sandbox/mission_files.h"
#include "sandbox/spline.h"
#include "scenes/build_list.h"
#include "scenes/sandbox.h"

using namespace platform;

namespace {

void BM_SandboxFrame(benchmark::State& state) {
  // The mission kit writes its files to the data folder: a throw-away one.
  const std::filesystem::path data = std::filesystem::temp_directory_path() /
                                     ("skydive-bench-sandbox-" + std::to_string(::getpid()));
  Application::SetDataPath(data);
  sandbox::MissionDiskSaver::Unload();
  sandbox::SavegamesHandler::Unload();
  {
    Engine engine;
    engine.AddSystem<PhysicsWorld>();
    scenes::RegisterScenes();
    SceneManager::LoadScene(scenes::kSandbox);
    engine.RunFrames(50, 0.02f);
    for (auto _ : state) engine.Frame(0.02f);
  }
  sandbox::MissionDiskSaver::Unload();
  sandbox::SavegamesHandler::Unload();
  Application::SetDataPath({});
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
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
