// The soldiers' figures on their own: a row of soldiers in the game's animation states (idle,
// walk, run, aim, a shot, a hit, the four death clips) with a diver in the dive and one under
// his canopy, read into draw lists and drawn at 1280 x 720 through SDL's offscreen driver.
//   BM_FigureLists  reading the gallery's figures into draw lists (CPU only): the pose cache
//                   reads and poses each soldier once, however many of his parts are drawn
//   BM_PoseFigure   posing one figure from its state, for each state of the gallery
// With SKYDIVE_FIGURE_PICTURES=DIR set, BM_FigureLists also writes DIR/play-figures.png (a
// close view of the gallery) and DIR/play-grenade.png (a grenade's blast among soldiers).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>

#include "desktop/draw_list.h"
#include "desktop/figures.h"
#include "desktop/gl_renderer.h"
#include "desktop/text_atlas.h"
#include "desktop/window.h"
#include "platform/anim/animator.h"
#include "platform/core/core.h"
#include "platform/render/camera.h"
#include "platform/render/render_state.h"
#include "platform/squadai/ai_gun.h"
#include "platform/squadai/ai_health.h"
#include "platform/squadai/ai_target.h"
#include "platform/squadai/hit_box.h"

namespace {

using namespace platform;

constexpr float kFrame = 0.02f;
constexpr int kWidth = 1280, kHeight = 720;

std::shared_ptr<Material> Paint(Color c) {
  auto m = std::make_shared<Material>();
  m->color = c;
  return m;
}

GameObject* Shape(const std::string& name, Transform* parent, Vector3 at, PrimitiveType type,
                  Vector3 size, Color color) {
  GameObject* go = CreateGameObject(name, parent);
  go->transform().SetLocalPosition(at);
  auto* r = go->AddComponent<MeshRenderer>();
  r->SetShape(type, size);
  r->SetSharedMaterial(Paint(color));
  return go;
}

// A ground soldier as the game builds one: root with animator, health and squad, three hit
// boxes and his gun.
struct Soldier {
  GameObject* root = nullptr;
  Animator* animator = nullptr;
  AIHealth* health = nullptr;
  HitBox* box = nullptr;
};

Soldier MakeSoldier(Vector3 at, float yaw, int team) {
  Soldier s;
  s.root = CreateGameObject("Character" + std::to_string(team));
  s.root->transform().SetPosition(at);
  s.root->transform().SetEulerAngles({0, yaw, 0});
  s.animator = s.root->AddComponent<Animator>();
  s.health = s.root->AddComponent<AIHealth>();
  s.root->AddComponent<AITarget>()->teamNumber = team;
  const Color uniform = team == 1 ? Color{0.42f, 0.4f, 0.28f, 1} : Color{0.3f, 0.36f, 0.3f, 1};
  Transform* root = &s.root->transform();
  Shape("Hips", root, {0, 0.5f, 0}, PrimitiveType::kCube, {0.45f, 1.0f, 0.3f}, uniform);
  Shape("Spine", root, {0, 1.25f, 0}, PrimitiveType::kCube, {0.5f, 0.55f, 0.3f}, uniform);
  GameObject* head = Shape("NeckHead", root, {0, 1.68f, 0}, PrimitiveType::kSphere, Vector3(0.3f),
                           {0.8f, 0.65f, 0.5f, 1});
  s.box = head->AddComponent<HitBox>();
  GameObject* gun = Shape("Gun", root, {0.22f, 1.35f, 0.3f}, PrimitiveType::kCube,
                          {0.08f, 0.12f, 0.7f}, {0.15f, 0.15f, 0.15f, 1});
  gun->AddComponent<AIGun>()->SetEnabled(false);
  return s;
}

// A diver from the helicopter: his capsule root and three hit boxes; with `canopy`, hanging
// under it open.
GameObject* MakeDiver(Vector3 at, float yaw, bool canopy) {
  GameObject* root = CreateGameObject("InitialCharacter1");
  root->transform().SetPosition(at);
  root->transform().SetEulerAngles({0, yaw, 0});
  root->AddComponent<Animator>()->SetTrigger("Fly");
  const Color uniform{0.42f, 0.4f, 0.28f, 1};
  Transform* t = &root->transform();
  GameObject* pelvis = Shape("Pelvis", t, {0, -0.3f, 0}, PrimitiveType::kCube, {0.45f, 0.9f, 0.3f}, uniform);
  Shape("Chest", t, {0, 0.4f, 0}, PrimitiveType::kCube, {0.5f, 0.55f, 0.3f}, uniform);
  Shape("Head", t, {0, 0.85f, 0}, PrimitiveType::kSphere, Vector3(0.3f), {0.8f, 0.65f, 0.5f, 1});
  GameObject* chute = Shape("parachute", &pelvis->transform(), {0, 5.0f, 0}, PrimitiveType::kSphere,
                            {6, 1.5f, 4}, {0.75f, 0.7f, 0.55f, 1});
  chute->transform().SetLocalScale(Vector3(canopy ? 1.0f : 0.0f));
  return root;
}

void Ground() {
  Shape("Ground", nullptr, {0, -0.5f, 0}, PrimitiveType::kCube, {600, 1, 600}, {0.42f, 0.5f, 0.3f, 1});
}

GameObject* Look(Vector3 eye, Vector3 target) {
  GameObject* camera = CreateGameObject("Gallerycamera");
  auto* cam = camera->AddComponent<Camera>();
  cam->SetFarClipPlane(500.0f);
  cam->SetBackgroundColor({0.55f, 0.68f, 0.85f, 1});
  camera->transform().SetPosition(eye);
  camera->transform().SetRotation(quat::LookRotation(Normalized(target - eye)));
  return camera;
}

// The gallery: a row of soldiers, each in one of the game's states, the divers behind.
void BuildGallery(Engine& engine) {
  Ground();
  // The living in front, the dying behind them, the divers over them.
  std::vector<Soldier> row;
  for (int i = 0; i < 6; ++i) {
    row.push_back(MakeSoldier({-4.5f + 1.8f * static_cast<float>(i), 0, 0},
                              180.0f + (i % 2 ? -25.0f : 25.0f), i % 2 ? 1 : 2));
  }
  for (int i = 0; i < 4; ++i) {
    row.push_back(MakeSoldier({-3.6f + 2.4f * static_cast<float>(i), 0, 3.6f},
                              150.0f + 20.0f * static_cast<float>(i), i % 2 ? 2 : 1));
  }
  MakeDiver({-3.0f, 4.2f, 8.0f}, 200.0f, false);
  MakeDiver({3.5f, 2.6f, 9.0f}, 160.0f, true);
  auto kill = [](Soldier& s, int clip) {
    s.health->deathAnimated = true;
    s.animator->SetTrigger("Dead" + std::to_string(clip));
    s.health->OnHitBoxDamage(*s.box, {500.0f, 0, {0, 0, 1}});
  };
  // 0 idle, 1 walk, 2 run, 3 aim, 4 a shot, 5 hit, 6..9 the death clips (two still falling).
  kill(row[6], 1);
  kill(row[8], 3);
  for (int frame = 0; frame < 60; ++frame) {
    row[1].animator->SetFloat("Speed", 1.5f);
    row[2].animator->SetFloat("Speed", 6.0f);
    row[3].animator->SetBool("Aim", true);
    row[4].animator->SetBool("Aim", true);
    if (frame == 59) row[4].animator->SetTrigger("Shoot");
    if (frame == 52) row[5].health->OnHitBoxDamage(*row[5].box, {10.0f, 0, {0, 0, 1}});
    if (frame == 36) kill(row[7], 2);
    if (frame == 40) kill(row[9], 4);
    engine.Frame(kFrame);
  }
  // The shot's flash where the game puts it: at the bot's bullet spawn.
  const Vector3 muzzle(row[4].root->transform().localToWorldMatrix() * Vector4(0.22f, 1.35f, 0.75f, 1));
  Shape("Botmuzzleflash", nullptr, muzzle, PrimitiveType::kSphere, Vector3(0.15f), {1, 0.8f, 0.3f, 1});
  Look({0.0f, 4.6f, -6.6f}, {0.0f, 1.6f, 3.0f});
}

// A grenade's blast among soldiers: the game's explosion (a 4 m fireball tagged "Explosion"),
// two soldiers aiming at it, one thrown down by it.
void BuildBlast(Engine& engine) {
  Ground();
  Soldier a = MakeSoldier({-3.0f, 0, -1.0f}, 60.0f, 1);
  Soldier b = MakeSoldier({3.2f, 0, -0.5f}, -70.0f, 2);
  Soldier c = MakeSoldier({1.0f, 0, 1.5f}, 200.0f, 2);
  Look({-0.8f, 2.2f, -6.8f}, {0.4f, 1.6f, 2.0f});
  for (int frame = 0; frame < 20; ++frame) {
    a.animator->SetBool("Aim", true);
    b.animator->SetBool("Aim", true);
    if (frame == 12) {
      GameObject* blast = Shape("Grenadeexplosion", nullptr, {0.2f, 0.8f, 2.5f},
                                PrimitiveType::kSphere, Vector3(4.0f), {1.0f, 0.55f, 0.1f, 0.8f});
      blast->SetTag("Explosion");
      c.health->deathAnimated = true;
      c.animator->SetTrigger("Dead1");
      c.health->OnHitBoxDamage(*c.box, {500.0f, 0, {0, 0, 1}});
    }
    engine.Frame(kFrame);
    desktop::BuildWorld();  // the window draws every frame: the blast ages as it is seen
  }
}

bool Picture(const std::function<void(Engine&)>& build, const std::string& path) {
  std::string error;
  Engine engine;
  build(engine);
  static std::unique_ptr<desktop::Window> window;
  static std::unique_ptr<desktop::Font> font;
  static std::unique_ptr<desktop::GlRenderer> renderer;
  if (!renderer) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    font = desktop::Font::Open(SKYDIVE_FONT_FILE, error);
    if (font) window = desktop::Window::Open(kWidth, kHeight, false, true, error);
    if (window) {
      renderer = std::make_unique<desktop::GlRenderer>();
      if (!renderer->Init(font.get(), error)) renderer.reset();
    }
  }
  if (!renderer) {
    std::cerr << "bench_figures: no picture: " << error << "\n";
    return false;
  }
  renderer->Draw(desktop::BuildWorld(), {}, kWidth, kHeight);
  glFinish();
  if (!desktop::WritePng(path, kWidth, kHeight, desktop::GlRenderer::ReadPixels(kWidth, kHeight), error)) {
    std::cerr << "bench_figures: " << path << ": " << error << "\n";
    return false;
  }
  return true;
}

void BM_FigureLists(benchmark::State& state) {
  if (const char* dir = std::getenv("SKYDIVE_FIGURE_PICTURES")) {
    static bool done = false;
    if (!done) {
      done = true;
      Picture(BuildGallery, std::string(dir) + "/play-figures.png");
      Picture(BuildBlast, std::string(dir) + "/play-grenade.png");
    }
  }
  Engine engine;
  BuildGallery(engine);
  int shapes = 0;
  for (auto _ : state) {
    engine.Frame(kFrame);  // a new frame: every soldier is read and posed again
    desktop::World world = desktop::BuildWorld(desktop::kFigures);
    shapes = world.cameras.empty() ? 0 : world.cameras[0].instanceCount;
    benchmark::DoNotOptimize(world.cameras.data());
  }
  state.counters["instances"] = shapes;
}
BENCHMARK(BM_FigureLists)->Unit(benchmark::kMicrosecond);

void BM_PoseFigure(benchmark::State& state) {
  std::vector<desktop::FigureState> states(8);
  states[1].speed = 1.5f;
  states[2].speed = 6.0f;
  states[3].aim = true;
  states[4].sinceShot = 0.05f;
  states[5].reload = 0.4f;
  states[6].mode = desktop::FigureState::Mode::kDead;
  states[6].deadClip = 4;
  states[6].sinceDeath = 0.6f;
  states[7].mode = desktop::FigureState::Mode::kCanopy;
  states[7].flare = 0.5f;
  size_t i = 0;
  for (auto _ : state) {
    desktop::FigurePose pose = desktop::PoseFigure(states[i++ % states.size()]);
    benchmark::DoNotOptimize(pose);
  }
}
BENCHMARK(BM_PoseFigure);

}  // namespace
