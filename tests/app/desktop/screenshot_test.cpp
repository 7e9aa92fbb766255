// Whole runs of `skydive play` that write a picture, under SDL's offscreen video driver (a
// software OpenGL context, no display). A machine without any OpenGL skips them.
#ifdef SKYDIVE_HAS_DESKTOP

#include <gtest/gtest.h>
#include <stb_image.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <functional>

#include "flows/program.h"
#include "platform/services/temp_folder.h"

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  int Count(const std::function<bool(int, int, int)>& is) const {
    int n = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) n += is(rgb[i], rgb[i + 1], rgb[i + 2]) ? 1 : 0;
    return n;
  }
};

class Screenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // Mesa's software OpenGL driver leaves a few hundred bytes behind at exit, from code it has
    // unloaded by then; the sanitizer build's leak check would blame the program for them. The
    // program's own code is leak-checked by the tests that run it in-process.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") +
                                "detect_leaks=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
  }

  // Runs `play` with `args` to a picture in the test's folder; skips when there is no OpenGL.
  Picture Shoot(const std::string& name, std::vector<std::string> args) {
    const std::filesystem::path file = folder.path() / (name + ".png");
    // No configuration download and no location lookup: their answers arrive in real time,
    // and a loaded machine would shift the frame at which the level starts.
    std::vector<std::string> all{"--data-dir", (folder.path() / name).string(), "--log", "off",
                                 "--config-url", "", "--geo-url", "", "play", "--windowed", "640x360", "--screenshot", file.string()};
    all.insert(all.end(), args.begin(), args.end());
    const flows_support::Finished run = flows_support::Run(folder.path(), name, all);
    Picture p;
    if (run.code == 1 && (run.err.find("no display available") != std::string::npos ||
                          run.err.find("no OpenGL 3.3") != std::string::npos)) {
      skipped = "this machine has no OpenGL (" + run.err + ")";
      return p;
    }
    EXPECT_EQ(run.code, 0) << run.err;
    int channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &p.width, &p.height, &channels, 3);
    if (!data) {
      ADD_FAILURE() << "no picture at " << file;
      return p;
    }
    p.rgb.assign(data, data + static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 3);
    stbi_image_free(data);
    return p;
  }

  testing_support::TempFolder folder;
  std::string skipped;
};

// Pixels of a colour class in a picture.
bool White(int r, int g, int b) { return r > 235 && g > 235 && b > 235; }
bool Sky(int r, int g, int b) {  // the level camera's background, unlit
  return std::abs(r - 48) <= 3 && std::abs(g - 77) <= 3 && std::abs(b - 120) <= 3;
}
bool Grass(int r, int g, int b) { return g > 90 && g > r + 25 && g > b + 40; }
bool Roof(int r, int g, int b) { return r > 60 && r > g * 2 && r > b * 2; }

TEST_F(Screenshot, TheMenuIsDrawnWithItsButtonsAndTheirTexts) {
  const Picture p = Shoot("menu", {"--frames", "260"});
  if (!skipped.empty()) GTEST_SKIP() << skipped;
  ASSERT_EQ(p.width, 640);
  ASSERT_EQ(p.height, 360);
  EXPECT_GT(p.Count(White), 40) << "the texts of the menu are white";
  // The buttons: neutral grey panels (under their white labels) over the blue background.
  EXPECT_GT(p.Count([](int r, int g, int b) {
    return r > 25 && std::abs(r - g) < 8 && std::abs(g - b) < 10 && r < 200;
  }),
            5000)
      << "the buttons";
}

TEST_F(Screenshot, AFrameOfTheLevelShowsSkyTerrainTownAndTheHud) {
  const Picture p = Shoot("level", {"--autopilot", "--frames", "1600"});
  if (!skipped.empty()) GTEST_SKIP() << skipped;
  const int all = p.width * p.height;
  EXPECT_GT(p.Count(Sky), all / 20) << "sky";
  EXPECT_GT(p.Count(Grass), all / 10) << "terrain";
  EXPECT_GT(p.Count(Roof), 50) << "roofs of the town";
  EXPECT_GT(p.Count(White), 30) << "the HUD's texts";
}

TEST_F(Screenshot, ARunThatEndsBeforeItsLastFrameWritesTheNewestFrameAndSaysSo) {
  // The pilot plays level 1 and stops long before a million frames.
  const std::filesystem::path file = folder.path() / "early.png";
  const flows_support::Finished run = flows_support::Run(
      folder.path(), "early",
      {"--data-dir", (folder.path() / "early").string(), "--log", "off", "play", "--windowed",
       "320x180", "--autopilot", "--levels", "1", "--frames", "1000000", "--screenshot",
       file.string()});
  if (run.code == 1 && (run.err.find("no display available") != std::string::npos ||
                        run.err.find("no OpenGL 3.3") != std::string::npos)) {
    GTEST_SKIP() << "this machine has no OpenGL (" << run.err << ")";
  }
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.err.find("the run ended after frame "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(" of 1000000; " + file.string() + " shows frame "), std::string::npos)
      << run.err;
  int width = 0, height = 0, channels = 0;
  unsigned char* data = stbi_load(file.c_str(), &width, &height, &channels, 3);
  ASSERT_NE(data, nullptr) << "no picture at " << file;
  stbi_image_free(data);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 180);
}

// A hidden window's frames never reach a display, so the renderer alone hands them to the
// driver; a software OpenGL that is never handed them keeps every frame's commands (about
// 0.7 MB a frame). The peak memory of the pilot's run through the helicopter, the jump and the
// dive stays the same however many of its frames run.
TEST_F(Screenshot, AHiddenRunWithoutAPictureDoesNotGrowWithItsFrames) {
  // The sanitizer build holds freed memory back from reuse (256 MB by default) to catch late
  // uses; a small hold keeps the peak about the program's own memory. Others ignore it.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") +
                              "quarantine_size_mb=8";
  setenv("ASAN_OPTIONS", options.c_str(), 1);
  long peak[2] = {0, 0};  // kB, after 200 and after 1500 frames
  const char* frames[2] = {"200", "1500"};
  for (int k = 0; k < 2; ++k) {
    const std::string name = std::string("frames") + frames[k];
    const flows_support::Process run = flows_support::Spawn(
        folder.path(), name,
        {"--data-dir", (folder.path() / name).string(), "--log", "off", "play", "--windowed",
         "640x360", "--autopilot", "--levels", "1", "--frames", frames[k]});
    ASSERT_NE(run.pid, 0);
    int status = 0;
    rusage usage{};
    ASSERT_EQ(wait4(run.pid, &status, 0, &usage), run.pid);
    const std::string err = testing_support::ReadFile(run.err);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 1 &&
        (err.find("no display available") != std::string::npos ||
         err.find("no OpenGL 3.3") != std::string::npos)) {
      GTEST_SKIP() << "this machine has no OpenGL (" << err << ")";
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
    peak[k] = usage.ru_maxrss;
  }
  EXPECT_LT(peak[1] - peak[0], 100 * 1024)
      << "kB at the peak: " << peak[0] << " after 200 frames, " << peak[1] << " after 1500";
}

TEST_F(Screenshot, AnUnknownSceneIsRefusedWithItsName) {
  const flows_support::Finished run = flows_support::Run(
      folder.path(), "scene",
      {"--data-dir", (folder.path() / "scene").string(), "--log", "off", "play", "--scene",
       "Nowhere", "--frames", "3"});
  if (run.code == 1 && run.err.find("no display available") != std::string::npos) {
    GTEST_SKIP() << "this machine has no OpenGL (" << run.err << ")";
  }
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.err.find("no scene named 'Nowhere'"), std::string::npos) << run.err;
}

}  // namespace

#endif
