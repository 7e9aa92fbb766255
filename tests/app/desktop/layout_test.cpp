// Whole runs of `skydive play` at several window sizes, under SDL's offscreen video driver,
// that write the interface of their last frame with --ui-dump: the pages must fit every shape
// of window. A machine without any OpenGL skips them.
#ifdef SKYDIVE_HAS_DESKTOP

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "flows/program.h"
#include "platform/services/temp_folder.h"

namespace {

struct Element {
  std::string page, name, text;
  float x = 0, y = 0, w = 0, h = 0, px = 0;
  bool isText = false, input = false, visible = false;
};

class Layout : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // Mesa's software OpenGL leaves a few bytes behind at exit (see the screenshot tests).
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options =
        std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
  }

  // The visible elements of the last frame of `play` in a window of `size`.
  std::vector<Element> Dump(const std::string& name, const std::string& size,
                            std::vector<std::string> args) {
    const std::filesystem::path file = folder.path() / (name + ".jsonl");
    std::vector<std::string> all{"--data-dir", (folder.path() / name).string(), "--log", "off",
                                 "play", "--windowed", size, "--ui-dump", file.string()};
    all.insert(all.end(), args.begin(), args.end());
    const flows_support::Finished run = flows_support::Run(folder.path(), name, all);
    std::vector<Element> out;
    if (run.code == 1 && (run.err.find("no display available") != std::string::npos ||
                          run.err.find("no OpenGL 3.3") != std::string::npos)) {
      skipped = "this machine has no OpenGL (" + run.err + ")";
      return out;
    }
    EXPECT_EQ(run.code, 0) << run.err;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
      if (j.is_discarded()) {
        ADD_FAILURE() << "not a JSON line: " << line;
        continue;
      }
      Element e;
      e.page = j.value("page", "");
      e.name = j.value("name", "");
      e.x = j.value("x", 0.0f);
      e.y = j.value("y", 0.0f);
      e.w = j.value("w", 0.0f);
      e.h = j.value("h", 0.0f);
      e.isText = j.value("kind", "") == "text";
      e.text = j.value("text", "");
      e.px = j.value("px", 0.0f);
      e.input = j.value("input", false);
      e.visible = j.value("visible", false);
      if (e.visible) out.push_back(e);
    }
    EXPECT_FALSE(out.empty()) << "nothing in " << file;
    return out;
  }

  testing_support::TempFolder folder;
  std::string skipped;
};

bool Overlap(const Element& a, const Element& b) {
  constexpr float kSlack = 0.5f;  // touching edges are no overlap
  return a.x + kSlack < b.x + b.w && b.x + kSlack < a.x + a.w && a.y + kSlack < b.y + b.h &&
         b.y + kSlack < a.y + a.h;
}

TEST_F(Layout, EveryControlFitsTheWindowNoTwoOverlapAndNoTextIsBelow14Pixels) {
  const struct {
    const char* page;
    std::vector<std::string> args;
  } pages[] = {{"menu", {"--scene", "Menu", "--frames", "90"}},
               {"level", {"--scene", "Ingame1", "--frames", "30"}}};
  const struct {
    const char* size;
    float width, height;
  } sizes[] = {{"800x600", 800, 600}, {"1280x720", 1280, 720}, {"1920x1080", 1920, 1080}};
  for (const auto& page : pages) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(std::string(page.page) + " at " + size.size);
      const std::vector<Element> shown =
          Dump(std::string(page.page) + size.size, size.size, page.args);
      if (!skipped.empty()) GTEST_SKIP() << skipped;
      std::vector<const Element*> controls;
      for (const Element& e : shown) {
        if (e.isText) {
          EXPECT_GE(e.px, 14.0f) << e.page << "/" << e.name << " '" << e.text << "'";
        }
        if (!e.input) continue;
        controls.push_back(&e);
        EXPECT_TRUE(e.x >= -0.5f && e.y >= -0.5f && e.x + e.w <= size.width + 0.5f &&
                    e.y + e.h <= size.height + 0.5f)
            << e.page << "/" << e.name << " at " << e.x << "," << e.y << " " << e.w << "x"
            << e.h << " lies outside the window";
      }
      EXPECT_FALSE(controls.empty()) << "the page takes input somewhere";
      for (size_t i = 0; i < controls.size(); ++i) {
        for (size_t k = i + 1; k < controls.size(); ++k) {
          EXPECT_FALSE(Overlap(*controls[i], *controls[k]))
              << controls[i]->name << " and " << controls[k]->name << " overlap";
        }
      }
      // The first level draws the control hints: inside the window and over no control.
      if (std::string(page.page) != "level") continue;
      const Element* hints = nullptr;
      for (const Element& e : shown) {
        if (e.page == "Controlhints" && !e.isText) hints = &e;
      }
      ASSERT_NE(hints, nullptr) << "the hints are in the dump";
      EXPECT_TRUE(hints->x >= 0 && hints->y >= 0 && hints->x + hints->w <= size.width &&
                  hints->y + hints->h <= size.height);
      for (const Element* control : controls) {
        EXPECT_FALSE(Overlap(*hints, *control)) << "the hints cover " << control->name;
      }
    }
  }
}

TEST_F(Layout, TheSettingsPageOverTheMenuAndTheLevelFitsEveryWindowWithNoTwoControlsOverlapping) {
  const struct {
    const char* scene;
    const char* size;
    float width, height;
  } runs[] = {{"Menu", "800x600", 800, 600},
              {"Menu", "1280x720", 1280, 720},
              {"Ingame1", "1920x1080", 1920, 1080},
              {"Menu", "3840x2160", 3840, 2160}};
  for (const auto& run : runs) {
    SCOPED_TRACE(std::string(run.scene) + " at " + run.size);
    const std::vector<Element> shown =
        Dump(std::string("settings") + run.scene + run.size, run.size,
             {"--scene", run.scene, "--settings", "--frames", "10"});
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    std::vector<const Element*> controls;
    bool titled = false;
    for (const Element& e : shown) {
      if (e.page != "Settingsmenu") continue;
      if (e.isText) {
        EXPECT_GE(e.px, 14.0f) << e.name << " '" << e.text << "'";
        titled = titled || e.text == "SETTINGS";
      }
      if (!e.input) continue;
      controls.push_back(&e);
      EXPECT_TRUE(e.x >= -0.5f && e.y >= -0.5f && e.x + e.w <= run.width + 0.5f &&
                  e.y + e.h <= run.height + 0.5f)
          << e.name << " at " << e.x << "," << e.y << " " << e.w << "x" << e.h
          << " lies outside the window";
    }
    EXPECT_TRUE(titled) << "the page is open and titled";
    // The back button, the four sliders, the four switches, left-handed and the window size.
    EXPECT_EQ(controls.size(), 11u);
    for (size_t i = 0; i < controls.size(); ++i) {
      for (size_t k = i + 1; k < controls.size(); ++k) {
        EXPECT_FALSE(Overlap(*controls[i], *controls[k]))
            << controls[i]->name << " and " << controls[k]->name << " overlap";
      }
    }
  }
}

}  // namespace

#endif
