// The desktop front end's cost for a level frame at 1280 x 720 on whatever OpenGL the machine
// has (Mesa's llvmpipe without a GPU, through SDL's offscreen driver): the level scene "Ingame1"
// at level 30 with 40 ground bots fighting, its 90 buildings and the terrain, seen from behind
// the squads and from high over the town, with the level's interface over it.
// Views (first argument): 0 behind the squads, 1 over the town, 2 the level's own cameras (the
// helicopter's cabin), 3 over the landed player's shoulder.
//   BM_DrawLists    reading the scene into draw lists (CPU only)
//   BM_DrawFrame    lists plus drawing, waited for with glFinish: the drawing alone (second
//                   argument 1: with the sun's shadow map, which software OpenGL leaves off)
//   BM_PlayFrame    one simulated frame plus its drawing: what `skydive play` does per frame
//   BM_DrawPart     the view behind the squads with one of its layers drawn alone (argument):
//                   0 the scenery, 1 the figures, 2 the effects, 3 the interface, 4 none (the
//                   sky and the cleared view every frame pays); a layer's cost is its time less
//                   that of drawing none
// frames/s is the rate one core of the machine's OpenGL reaches for that work; "cpu ms all
// threads" the CPU time of every thread per frame (llvmpipe's drawing threads too); "model MB"
// what the renderer keeps in OpenGL buffers (shapes, scene meshes, instances), "scene mesh MB"
// the scene's own triangle meshes.
// With SKYDIVE_BENCH_PICTURES=DIR set, each BM_DrawFrame case also writes its last frame to
// DIR/view<V>-shadows<S>.png, so a change to the drawing can be compared by eye.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <ctime>
#include <glm/gtc/quaternion.hpp>
#include <iostream>
#include <memory>
#include <set>
#include <string>

#include "battle/uicontrol.h"
#include "battle/saved_progress.h"
#include "bots/aiplayerflycontroller.h"
#include "bots/aiproperties.h"
#include "bots/spawning.h"
#include "desktop/draw_list.h"
#include "desktop/gl_renderer.h"
#include "desktop/text_atlas.h"
#include "desktop/window.h"
#include "platform/core/core.h"
#include "platform/nav/nav.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/services/kv_store.h"
#include "platform/squadai/squadai.h"
#include "player/playercontroller.h"
#include "player/playerflycontroller.h"
#include "scenes/build_list.h"
#include "scenes/ingame1.h"
#include "empty_level.h"

namespace {

using namespace platform;
using bots::AIproperties;

constexpr int kLevel = 30;
constexpr int kBots = 40;
constexpr float kFrame = 0.02f;
constexpr int kWidth = 1280, kHeight = 720;

// The window and renderer, made once for every benchmark.
struct Gl {
  std::unique_ptr<desktop::Window> window;
  std::unique_ptr<desktop::Font> font;
  std::unique_ptr<desktop::GlRenderer> renderer;
  std::string error;
  static Gl& Get() {
    static Gl gl;
    return gl;
  }

 private:
  Gl() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    font = desktop::Font::Open(SKYDIVE_FONT_FILE, error);
    if (!font) return;
    window = desktop::Window::Open(kWidth, kHeight, false, true, error);
    if (!window) return;
    renderer = std::make_unique<desktop::GlRenderer>();
    if (!renderer->Init(font.get(), error)) renderer.reset();
    if (renderer) {
      std::cerr << "bench_desktop: OpenGL " << glGetString(GL_VERSION) << " on "
                << glGetString(GL_RENDERER) << "\n";
    }
  }
};

// The level with `kBots` ground bots fighting in front of the helicopter's start, and one
// camera of our own (every camera of the scene switched off) at `view`.
struct Level {
  Engine engine;
  GameObject* camera = nullptr;
  Vector3 from{0.0f}, ahead = vec3::kForward;

  std::vector<Ref<Camera>> sceneCameras;

  Level() {
    PlayerPrefs::Use(std::make_shared<MemoryStore>());
    battle::Upgradepage::Initializedata();
    battle::UIcontrol::Levelselected = kLevel;
    scenes::RegisterScenes();
    SceneManager::LoadScene(scenes::kIngame1);
    engine.Frame(kFrame);
    bench_support::ClearHelicopterBots(engine, kFrame, from, ahead);
    const Vector3 side = Normalized(Cross(vec3::kUp, ahead));
    for (int i = 0; i < kBots; ++i) {
      const int squad = i % 2, k = i / 2;
      const float along = 60.0f + (squad == 0 ? -15.0f : 15.0f) * (1.0f + static_cast<float>(k / 10) * 0.2f);
      Vector3 at = from + ahead * along + side * (-15.0f + static_cast<float>(k % 10) * 3.3f);
      at.y = scenes::TerrainHeight(at.x, at.z);
      NavMeshHit hit;
      if (NavMesh::SamplePosition(at, hit, 10.0f)) at = hit.position;
      GameObject* bot = Instantiate(Resources::Load("Character" + std::to_string(i % 10 + 1)), at,
                                    quat::LookRotation(squad == 0 ? ahead : -ahead));
      auto* properties = bot->GetComponent<AIproperties>();
      properties->AIteamtype = squad == 0 ? AIproperties::Teamtype::AIteam1 : AIproperties::Teamtype::AIteam2;
      properties->SetTeamsNow();
      if (properties->_Healthscriptref) properties->_Healthscriptref->health = 1e9f;
    }
    engine.RunFrames(100, kFrame);
    for (Camera* c : Camera::allCameras()) {
      sceneCameras.emplace_back(c);
      c->SetEnabled(false);
    }
    camera = CreateGameObject("Benchcamera");
    auto* cam = camera->AddComponent<Camera>();
    cam->SetFarClipPlane(1500.0f);
    cam->SetBackgroundColor({0.45f, 0.62f, 0.85f, 1});
  }
  ~Level() { PlayerPrefs::Use(nullptr); }

  // 0: behind and above the squads; 1: high over the town, seeing most of it; 2: the level's
  // own cameras as they are at the start (the countdown seen from inside the helicopter's
  // cabin, the map in its corner); 3: the player landed before the squads, seen over his
  // shoulder with his gun (his own figure), through his look camera.
  void View(int view) {
    GameObject* player = nullptr;
    if (auto* sky = player::Playerflycontroller::Obj.get()) {
      if (sky->_playercontroller) player = sky->_playercontroller->gameObject();
    }
    if (player) {
      Vector3 at = from + ahead * 35.0f;
      at.y = scenes::TerrainHeight(at.x, at.z) + 1.0f;
      player->transform().SetPosition(at);
      player->transform().SetRotation(quat::LookRotation(ahead));
      player->SetActive(view == 3);
      // One frame lets the player's own controller put his map camera over him, looking down.
      if (view == 3) engine.Frame(kFrame);
    }
    camera->GetComponent<Camera>()->SetEnabled(view < 2);
    for (const Ref<Camera>& c : sceneCameras) {
      if (!c) continue;
      const bool onPlayer = player && c->transform()->IsChildOf(player->transform());
      c->SetEnabled(view == 2 ? !onPlayer : view == 3 && onPlayer);
    }
    const Vector3 target = from + ahead * 60.0f;
    const Vector3 eye = view == 0 ? from + ahead * 25.0f + Vector3(0, 12, 0)
                                  : from - ahead * 150.0f + Vector3(0, 260, 0);
    camera->transform().SetPosition(eye);
    camera->transform().SetRotation(quat::LookRotation(Normalized(target - eye)));
  }
};

Level& TheLevel() {
  static Level level;
  return level;
}

// CPU seconds spent by every thread of the process, llvmpipe's drawing threads included. On a
// shared machine it moves less with the others' load than the wall-clock time does.
double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Bytes of the triangle meshes the scene keeps for its colliders and drawing (the terrain's).
size_t SceneMeshBytes() {
  size_t bytes = 0;
  std::set<const MeshData*> seen;
  for (GameObject* go : Engine::Current().AllObjects()) {
    auto* collider = go->GetComponent<MeshCollider>();
    if (!collider || !collider->mesh() || !seen.insert(collider->mesh().get()).second) continue;
    bytes += collider->mesh()->vertices.size() * sizeof(Vector3) +
             collider->mesh()->indices.size() * sizeof(int);
  }
  return bytes;
}

// `cpuStart`: ProcessSeconds() before the timed loop.
void Report(benchmark::State& state, const desktop::World& world, const desktop::DrawStats& stats,
            double cpuStart) {
  const double cpu = ProcessSeconds() - cpuStart;
  if (Gl::Get().renderer) {
    state.counters["model MB"] = static_cast<double>(Gl::Get().renderer->ModelBytes()) / 1e6;
  }
  state.counters["scene mesh MB"] = static_cast<double>(SceneMeshBytes()) / 1e6;
  state.counters["cpu ms all threads"] =
      state.iterations() > 0 ? cpu * 1000.0 / static_cast<double>(state.iterations()) : 0.0;
  int instances = 0;
  for (const auto& pass : world.cameras) instances += pass.instanceCount;
  state.counters["instances"] = instances;
  state.counters["draw calls"] = stats.drawCalls;
  state.counters["ui items"] = stats.uiItems;
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

void BM_DrawLists(benchmark::State& state) {
  Level& level = TheLevel();
  level.View(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    desktop::World world = desktop::BuildWorld();
    std::vector<desktop::UiItem> ui = desktop::BuildInterface();
    benchmark::DoNotOptimize(world.cameras.data());
    benchmark::DoNotOptimize(ui.data());
  }
}
BENCHMARK(BM_DrawLists)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DrawFrame(benchmark::State& state) {
  Gl& gl = Gl::Get();
  if (!gl.renderer) {
    state.SkipWithError(("no OpenGL 3.3: " + gl.error).c_str());
    return;
  }
  Level& level = TheLevel();
  level.View(static_cast<int>(state.range(0)));
  const bool shadows = gl.renderer->shadows();
  gl.renderer->SetShadows(state.range(1) != 0);
  desktop::World world;
  desktop::DrawStats stats;
  const double cpuStart = ProcessSeconds();
  for (auto _ : state) {
    world = desktop::BuildWorld();
    stats = gl.renderer->Draw(world, desktop::BuildInterface(), kWidth, kHeight);
    glFinish();
  }
  Report(state, world, stats, cpuStart);
  if (const char* dir = std::getenv("SKYDIVE_BENCH_PICTURES")) {
    const std::string path = std::string(dir) + "/view" + std::to_string(state.range(0)) +
                             "-shadows" + std::to_string(state.range(1)) + ".png";
    std::string error;
    if (!desktop::WritePng(path, kWidth, kHeight, desktop::GlRenderer::ReadPixels(kWidth, kHeight), error)) {
      std::cerr << "bench_desktop: " << error << "\n";
    }
  }
  gl.renderer->SetShadows(shadows);
}
BENCHMARK(BM_DrawFrame)->Args({0, 0})->Args({1, 0})->Args({2, 0})->Args({0, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawPart(benchmark::State& state) {
  Gl& gl = Gl::Get();
  if (!gl.renderer) {
    state.SkipWithError(("no OpenGL 3.3: " + gl.error).c_str());
    return;
  }
  Level& level = TheLevel();
  level.View(0);
  const int part = static_cast<int>(state.range(0));
  const unsigned parts[] = {desktop::kScenery, desktop::kFigures, desktop::kEffects, 0u, 0u};
  const bool shadows = gl.renderer->shadows();
  gl.renderer->SetShadows(false);
  desktop::World world;
  desktop::DrawStats stats;
  const double cpuStart = ProcessSeconds();
  for (auto _ : state) {
    world = desktop::BuildWorld(parts[part]);
    stats = gl.renderer->Draw(
        world, part == 3 ? desktop::BuildInterface() : std::vector<desktop::UiItem>{}, kWidth,
        kHeight);
    glFinish();
  }
  gl.renderer->SetShadows(shadows);
  Report(state, world, stats, cpuStart);
}
BENCHMARK(BM_DrawPart)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlayFrame(benchmark::State& state) {
  Gl& gl = Gl::Get();
  if (!gl.renderer) {
    state.SkipWithError(("no OpenGL 3.3: " + gl.error).c_str());
    return;
  }
  Level& level = TheLevel();
  level.View(0);
  desktop::World world;
  desktop::DrawStats stats;
  const double cpuStart = ProcessSeconds();
  for (auto _ : state) {
    level.engine.Frame(kFrame);
    world = desktop::BuildWorld();
    stats = gl.renderer->Draw(world, desktop::BuildInterface(), kWidth, kHeight);
    glFinish();
  }
  Report(state, world, stats, cpuStart);
}
BENCHMARK(BM_PlayFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
// Last: the player let onto the ground leaves the level changed (his gun's and the bots' doings)
// for whatever would run after.
BENCHMARK(BM_DrawFrame)->Args({3, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
