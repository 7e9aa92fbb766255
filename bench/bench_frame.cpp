// Cost of one engine frame with many live components, each doing a little work per update.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/core.h"

using namespace platform;

namespace {

class Spinner : public Component {
 public:
  float angle = 0;

 protected:
  void Update() override {
    angle += 90.0f * Time::deltaTime();
    transform()->SetLocalEulerAngles({0, angle, 0});
  }
};

class Idle : public Component {};

void BM_FrameWithLiveComponents(benchmark::State& state) {
  Engine engine;
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    GameObject* go = CreateGameObject("c");
    if (state.range(1) != 0) {
      go->AddComponent<Spinner>();
    } else {
      go->AddComponent<Idle>();
    }
  }
  engine.Frame(0.02f);
  for (auto _ : state) engine.Frame(0.02f);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FrameWithLiveComponents)->Args({10000, 1})->Args({10000, 0})->Unit(benchmark::kMicrosecond);

// The same work in a plain loop, without the engine: the floor the frame is measured against.
// As the components do, each spinner keeps its own angle and on/off switch (skipped while off),
// and the turn comes from the frame's length, a value read each frame rather than a constant
// the compiler could fold.
struct RawSpinner {
  Transform* transform;
  float angle = 0.0f;
  bool enabled = true;
};

void BM_RawLoopSameWork(benchmark::State& state) {
  Engine engine;
  std::vector<RawSpinner> spinners;
  for (int i = 0; i < 10000; ++i) spinners.push_back({&CreateGameObject("c")->transform()});
  float deltaTime = 0.02f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(deltaTime);
    for (RawSpinner& s : spinners) {
      if (!s.enabled) continue;
      s.angle += 90.0f * deltaTime;
      s.transform->SetLocalEulerAngles({0, s.angle, 0});
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_RawLoopSameWork)->Unit(benchmark::kMicrosecond);

}  // namespace
