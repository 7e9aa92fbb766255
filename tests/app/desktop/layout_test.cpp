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
  std::string page, name, text, control;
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
      e.control = j.value("control", "");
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

// The rules of a page in a window of width x height over the elements seen: no text under 14
// pixels, every control inside the window, no two controls overlapping, and no text over a
// control it is not the label of.
void CheckShown(const std::vector<const Element*>& shown, float width, float height) {
  std::vector<const Element*> controls, texts;
  for (const Element* e : shown) {
    if (e->isText) {
      EXPECT_GE(e->px, 14.0f) << e->page << "/" << e->name << " '" << e->text << "'";
      texts.push_back(e);
    }
    if (!e->input) continue;
    controls.push_back(e);
    EXPECT_TRUE(e->x >= -0.5f && e->y >= -0.5f && e->x + e->w <= width + 0.5f &&
                e->y + e->h <= height + 0.5f)
        << e->page << "/" << e->name << " at " << e->x << "," << e->y << " " << e->w << "x"
        << e->h << " lies outside the window";
  }
  EXPECT_FALSE(controls.empty()) << "the page takes input somewhere";
  for (size_t i = 0; i < controls.size(); ++i) {
    for (size_t k = i + 1; k < controls.size(); ++k) {
      EXPECT_FALSE(Overlap(*controls[i], *controls[k]))
          << controls[i]->name << " and " << controls[k]->name << " overlap";
    }
  }
  for (const Element* text : texts) {
    for (const Element* control : controls) {
      if (text->control == control->name) continue;
      EXPECT_FALSE(Overlap(*text, *control))
          << "the text " << text->name << " '" << text->text << "' lies over " << control->name;
    }
  }
}

struct WindowShape {
  const char* size;
  float width, height;
};
const WindowShape kShapes[] = {{"800x600", 800, 600},
                               {"1280x720", 1280, 720},
                               {"1920x1080", 1920, 1080},
                               {"2560x1080", 2560, 1080},
                               {"3840x2160", 3840, 2160}};

TEST_F(Layout, EveryControlFitsTheWindowNoTwoOverlapAndNoTextIsBelow14Pixels) {
  const struct {
    const char* page;
    std::vector<std::string> args;
  } pages[] = {{"menu", {"--scene", "Menu", "--frames", "90"}},
               {"level", {"--scene", "Ingame1", "--frames", "30"}}};
  for (const auto& page : pages) {
    for (const WindowShape& size : {kShapes[0], kShapes[1], kShapes[2]}) {
      SCOPED_TRACE(std::string(page.page) + " at " + size.size);
      const std::vector<Element> shown =
          Dump(std::string(page.page) + size.size, size.size, page.args);
      if (!skipped.empty()) GTEST_SKIP() << skipped;
      std::vector<const Element*> all;
      for (const Element& e : shown) all.push_back(&e);
      CheckShown(all, size.width, size.height);
      // The first level draws the control hints: inside the window and over no control.
      if (std::string(page.page) != "level") continue;
      const Element* hints = nullptr;
      for (const Element& e : shown) {
        if (e.page == "Controlhints" && !e.isText) hints = &e;
      }
      ASSERT_NE(hints, nullptr) << "the hints are in the dump";
      EXPECT_TRUE(hints->x >= 0 && hints->y >= 0 && hints->x + hints->w <= size.width &&
                  hints->y + hints->h <= size.height);
      for (const Element& control : shown) {
        if (!control.input) continue;
        EXPECT_FALSE(Overlap(*hints, control)) << "the hints cover " << control.name;
      }
    }
  }
}

TEST_F(Layout, EveryPageOpenedByItsNameFitsItsWindowWithNoTextOverAControl) {
  // Each page in one of the window shapes, in turn, so that every page and every shape is run.
  const struct {
    const char* name;   // for --page
    const char* scene;
    const char* group;  // the page's own objects: what is seen while it is open
  } pages[] = {{"mode", "Menu", "Modeselectionpage"},     {"upgrade", "Menu", "Upgradepage"},
               {"levels", "Menu", "Missionselectionpage"}, {"zone", "Menu", "Zoneselectionpage"},
               {"sound", "Menu", "Settingspage"},          {"pause", "Ingame1", "Pauseset"},
               {"grenades", "Ingame1", "Granadepopup"},    {"rockets", "Ingame1", "Launcherpopup"},
               {"revive", "Ingame1", "Resumepageset"},     {"complete", "Ingame1", "Levelcompleteset"},
               {"failed", "Ingame1", "Levelcompleteset"}};
  for (size_t i = 0; i < std::size(pages); ++i) {
    const auto& page = pages[i];
    const WindowShape& size = kShapes[i % std::size(kShapes)];
    SCOPED_TRACE(std::string(page.name) + " at " + size.size);
    const std::vector<Element> shown =
        Dump(std::string("page-") + page.name, size.size,
             {"--scene", page.scene, "--page", page.name, "--frames", "90"});
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    std::vector<const Element*> own;
    for (const Element& e : shown) {
      // The menu's keyboard help lies over every menu page.
      if (e.page == page.group || e.page == "ControlsInfo") own.push_back(&e);
    }
    ASSERT_FALSE(own.empty()) << "the page is open";
    CheckShown(own, size.width, size.height);
  }
}

TEST_F(Layout, TheSettingsPageOverTheMenuAndTheLevelFitsEveryWindowWithNoTwoControlsOverlapping) {
  const struct {
    const char* scene;
    const char* size;
    float width, height;
    const char* tab;
    size_t controls;
  } runs[] = {
      // The back and tab buttons, the four sliders, the four switches, left-handed, the window
      // size and the final kill's speed.
      {"Menu", "800x600", 800, 600, "--settings", 13},
      {"Menu", "1280x720", 1280, 720, "--settings", 13},
      {"Ingame1", "1920x1080", 1920, 1080, "--settings", 13},
      {"Menu", "3840x2160", 3840, 2160, "--settings", 13},
      // The back and tab buttons, two places for each of twelve actions, and RESET KEYS.
      {"Menu", "800x600", 800, 600, "--settings-keys", 27},
      {"Ingame1", "1280x720", 1280, 720, "--settings-keys", 27},
      {"Menu", "3840x2160", 3840, 2160, "--settings-keys", 27}};
  for (const auto& run : runs) {
    SCOPED_TRACE(std::string(run.scene) + " at " + run.size + " " + run.tab);
    const std::vector<Element> shown =
        Dump(std::string("settings") + run.scene + run.size + run.tab, run.size,
             {"--scene", run.scene, run.tab, "--frames", "10"});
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
    EXPECT_EQ(controls.size(), run.controls);
    for (size_t i = 0; i < controls.size(); ++i) {
      for (size_t k = i + 1; k < controls.size(); ++k) {
        EXPECT_FALSE(Overlap(*controls[i], *controls[k]))
            << controls[i]->name << " and " << controls[k]->name << " overlap";
      }
    }
  }
}

TEST_F(Layout, AWindowedFirstLaunchShowsTheFullScreenSwitchOffAsTheWindowIs) {
  // A first launch turns full screen on a second after start-up; --windowed keeps the window,
  // and the switch must say so.
  const std::vector<Element> shown =
      Dump("windowedfirstlaunch", "1280x720", {"--settings", "--frames", "400"});
  if (!skipped.empty()) GTEST_SKIP() << skipped;
  bool found = false;
  for (const Element& e : shown) {
    if (e.name != "Settingsfullscreenlabel") continue;
    found = true;
    EXPECT_EQ(e.text, "FULL SCREEN: OFF");
  }
  EXPECT_TRUE(found) << "the settings page is open";
}

}  // namespace

#endif
