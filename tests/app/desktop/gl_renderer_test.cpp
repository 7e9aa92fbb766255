#include "desktop/gl_renderer.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#ifdef SKYDIVE_HAS_DESKTOP
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "desktop/window.h"
#endif

namespace {

using platform::Matrix4;
using platform::Vector3;

// Where the sun's shadow map reaches, blob shadows give way to it; at and past its edge (where
// nothing or only part of a shadow would be cast) and beyond its depth they stay.
TEST(ShadowMapReach, OnlyPointsWellInsideTheSunsMapCountAsCovered) {
  const Vector3 centre{100.0f, 0.0f, -40.0f};
  const Vector3 towardsSun = glm::normalize(Vector3(0.3f, 0.8f, 0.5f));
  const Matrix4 lightViewProj =
      glm::ortho(-70.0f, 70.0f, -70.0f, 70.0f, 0.0f, 500.0f) *
      glm::lookAt(centre + towardsSun * 250.0f, centre, Vector3(0, 1, 0));
  // The map's own sideways axis: across it, offsets keep their full length.
  const Vector3 across = glm::normalize(glm::cross(-towardsSun, Vector3(0, 1, 0)));
  const struct {
    Vector3 offset;
    bool covered;
  } cases[] = {
      {{0, 0, 0}, true},
      {{30, 0, 20}, true},
      {{0, 2, 0}, true},       // a figure's hips over the ground
      {across * 60.0f, true},
      {across * 68.0f, false},  // in the map's soft margin
      {{200, 0, 0}, false},    // far outside it
      {{0, 0, -150}, false},
      {towardsSun * 300.0f, false},  // nearer the sun than the map begins
  };
  for (const auto& c : cases) {
    EXPECT_EQ(desktop::InShadowMap(lightViewProj, centre + c.offset), c.covered)
        << c.offset.x << " " << c.offset.y << " " << c.offset.z;
  }
}

// The shadow map follows the eye's view, never the top-down map's, which sees more shapes (and
// markers that cast no shadow a person should see).
TEST(ShadowMapReach, TheMapFollowsTheBusiestPerspectiveCamera) {
  desktop::World world;
  const struct {
    bool orthographic;
    int instances;
  } passes[] = {{true, 500}, {false, 0}, {false, 40}, {false, 90}, {true, 900}};
  for (const auto& p : passes) {
    desktop::CameraPass pass;
    pass.orthographic = p.orthographic;
    pass.instanceCount = p.instances;
    world.cameras.push_back(pass);
  }
  EXPECT_EQ(desktop::ShadowCamera(world), &world.cameras[3]);
  world.cameras[2].instanceCount = world.cameras[3].instanceCount = 0;
  EXPECT_EQ(desktop::ShadowCamera(world), nullptr) << "no perspective view sees anything";
}

// The air's fog (linear from 150 to 900 m) leaves the ground far below the helicopter readable
// while a look along the ground, and the horizon from up high, fade into it as before.
TEST(FogDistance, ALookSteeplyDownFromHighUpCrossesLessHazeThanOneAlongTheGround) {
  const auto keep = [](const Vector3& toEye, float eyeHeight) {
    return std::clamp((900.0f - desktop::FogDistance(toEye, eyeHeight)) / 750.0f, 0.0f, 1.0f);
  };
  EXPECT_GT(keep({0.0f, 450.0f, 0.0f}, 450.0f), 0.9f) << "straight down from 450 m";
  EXPECT_GT(keep({450.0f, 450.0f, 0.0f}, 450.0f), 0.7f) << "down and out of the door";
  EXPECT_NEAR(desktop::FogDistance({600.0f, 0.0f, 800.0f}, 1.8f), 1000.0f, 10.0f)
      << "along the ground";
  EXPECT_LT(keep({900.0f, 1.8f, 0.0f}, 1.8f), 0.01f) << "the horizon seen from the ground";
  EXPECT_EQ(keep({20000.0f, 450.0f, 0.0f}, 450.0f), 0.0f) << "the horizon seen from up high";
}

#ifdef SKYDIVE_HAS_DESKTOP
// The window and drawing run in a child process under SDL's offscreen driver: the software
// OpenGL leaves memory behind at exit that the sanitizer build would blame on the test. The
// child's exit code says which expectation failed; 77 means no OpenGL here.
int InChild(int (*body)()) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// One camera looking at one cube, fogged as `fog` says.
desktop::World OneCube(platform::FogMode fog) {
  desktop::World world;
  world.lighting.fog = true;
  world.lighting.fogMode = fog;
  desktop::CameraPass pass;
  pass.view = glm::lookAt(Vector3(0, 2, 6), Vector3(0), Vector3(0, 1, 0));
  pass.projection = glm::perspective(1.0f, 1.0f, 0.3f, 100.0f);
  pass.eye = Vector3(0, 2, 6);
  pass.width = pass.height = 64;
  pass.sky = true;
  desktop::Batch cube;
  cube.instances.push_back({});
  pass.batches.push_back(cube);
  pass.instanceCount = 1;
  world.cameras.push_back(pass);
  return world;
}

// A frame compiles only the shader variants it draws with, each once: a menu of texts needs
// the interface's alone, so the window shows it without compiling every variant first.
TEST(GlRenderer, CompilesEachShaderVariantTheFirstTimeAFrameNeedsIt) {
  const int code = InChild([]() -> int {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error;
    std::unique_ptr<desktop::Window> window = desktop::Window::Open(64, 64, false, true, error);
    if (!window) return 77;
    desktop::GlRenderer renderer;
    if (!renderer.Init(nullptr, error)) return 77;
    if (renderer.ProgramsLinked() != 1) return 1;  // the interface's
    desktop::UiItem quad;
    quad.corners = {platform::Vector2(0, 0), {0, 10}, {10, 10}, {10, 0}};
    renderer.Draw(desktop::World{}, {quad}, 64, 64);
    if (renderer.ProgramsLinked() != 1) return 2;  // an interface alone needs nothing more
    renderer.Draw(OneCube(platform::FogMode::kLinear), {}, 64, 64);
    const int linear = renderer.ProgramsLinked();
    if (linear <= 1) return 3;
    renderer.Draw(OneCube(platform::FogMode::kLinear), {quad}, 64, 64);
    if (renderer.ProgramsLinked() != linear) return 4;  // compiled once
    renderer.Draw(OneCube(platform::FogMode::kExponential), {}, 64, 64);
    const int both = renderer.ProgramsLinked();
    if (both <= linear) return 5;  // another fog is another variant
    renderer.Draw(OneCube(platform::FogMode::kLinear), {}, 64, 64);
    if (renderer.ProgramsLinked() != both) return 6;
    const std::vector<uint8_t> pixels = desktop::GlRenderer::ReadPixels(64, 64);
    if (pixels.size() != 64u * 64u * 4u) return 7;
    return 0;
  });
  if (code == 77) GTEST_SKIP() << "no OpenGL 3.3 here";
  EXPECT_EQ(code, 0) << "the child's expectation " << code << " failed";
}
#endif

// The sky's colour by the height of the look: the horizon's at eye level, the overhead colour
// from about 20 degrees up; under the horizon the level ground past the map, its own colour
// straight down from low over it and the horizon's where the fog has taken it.
TEST(SkyColour, TheSkyFadesIntoTheHorizonAndTheGroundUnderItIntoTheFog) {
  desktop::Lighting lighting;
  lighting.fog = true;
  lighting.fogStart = 150.0f;
  lighting.fogEnd = 900.0f;
  desktop::CameraPass pass;
  pass.background = {0.2f, 0.4f, 0.9f, 1.0f};
  pass.horizon = {0.7f, 0.7f, 0.7f, 1.0f};
  pass.ground = true;
  pass.groundHeight = 0.0f;
  pass.eye = {0.0f, 2.0f, 0.0f};
  const Vector3 zenith{0.2f, 0.4f, 0.9f}, horizon{0.7f, 0.7f, 0.7f}, ground{0.3f, 0.6f, 0.2f};
  const struct {
    const char* look;
    float y;
    Vector3 colour;
  } cases[] = {
      {"straight up", 1.0f, zenith},
      {"30 degrees up", 0.5f, zenith},
      {"level", 0.0f, horizon},
      {"just under the horizon, kilometres off", -0.001f, horizon},
      {"straight down", -1.0f, ground},
  };
  for (const auto& c : cases) {
    const Vector3 got = desktop::SkyColour(lighting, pass, ground, c.y);
    EXPECT_LT(glm::distance(got, c.colour), 0.01f) << c.look;
  }
  const Vector3 low = desktop::SkyColour(lighting, pass, ground, 0.05f);
  EXPECT_GT(glm::distance(low, horizon), 0.05f) << "3 degrees up is on its way to the overhead colour";
  EXPECT_GT(glm::distance(low, zenith), 0.05f);
  pass.ground = false;
  EXPECT_LT(glm::distance(desktop::SkyColour(lighting, pass, ground, -1.0f), horizon), 0.01f)
      << "with no ground past the map, the horizon's colour below it";
}

}  // namespace
