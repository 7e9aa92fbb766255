#include "desktop/ui_dump.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "desktop/draw_list.h"
#include "platform/core/scene_manager.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"
#include "menus/pages.h"
#include "menus/upgradepage.h"
#include "scenes/menu.h"
#include "support/level_scene.h"
#include "support/stored_world.h"

namespace {

using namespace platform;

// The menu scene on a fresh store, each of its pages shown alone (with the keyboard help) in
// windows of several shapes.
class MenuPages : public testing_support::StoredWorld {
 protected:
  void SetUp() override {
    StoredWorld::SetUp();
    ViewSize::Reset();
    if (SceneManager::GetBuildIndexByName("Menu") < 0) {
      SceneManager::AddToBuild("Menu", [](const Scene&) { scenes::BuildMenu(); });
    }
    SceneManager::LoadScene("Menu");
    RunFor(1.0f);
  }
  void TearDown() override {
    ViewSize::Reset();
    StoredWorld::TearDown();
  }

};

// The visible elements the dump lists, as JSON objects.
std::vector<nlohmann::json> Shown() {
  std::vector<nlohmann::json> out;
  std::istringstream lines(desktop::DumpInterface());
  std::string line;
  while (std::getline(lines, line)) {
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << line;
    if (!j.is_discarded() && j.value("visible", false)) out.push_back(std::move(j));
  }
  return out;
}

// The object of that name, shown or not.
GameObject* Named(const std::string& name) {
  for (GameObject* each : Engine::Current().AllObjects()) {
    if (each->name() == name) return each;
  }
  return nullptr;
}

bool Overlap(const nlohmann::json& a, const nlohmann::json& b) {
  constexpr float kSlack = 0.5f;  // touching edges are no overlap
  const float ax = a["x"], ay = a["y"], aw = a["w"], ah = a["h"];
  const float bx = b["x"], by = b["y"], bw = b["w"], bh = b["h"];
  return ax + kSlack < bx + bw && bx + kSlack < ax + aw && ay + kSlack < by + bh &&
         by + kSlack < ay + ah;
}

struct WindowSize {
  int width, height;
};
const WindowSize kSizes[] = {{800, 600}, {1280, 720}, {1920, 1080}, {2560, 1080}, {3840, 2160}};

// The rules every page keeps in a window of `size`, over the visible elements `shown`: each
// control lies inside the window, no two controls overlap, no text is under 14 pixels, and no
// text lies over a control it is not the label of.
void CheckPage(const std::vector<nlohmann::json>& shown, const WindowSize& size) {
  std::vector<nlohmann::json> controls, texts;
  for (const nlohmann::json& e : shown) {
    const std::string name = e.value("name", "");
    if (e.value("kind", "") == "text") {
      EXPECT_GE(e.value("px", 0.0f), 14.0f) << name;
      texts.push_back(e);
    }
    if (!e.value("input", false)) continue;
    const float x = e["x"], y = e["y"], w = e["w"], h = e["h"];
    EXPECT_TRUE(x >= -0.5f && y >= -0.5f && x + w <= size.width + 0.5f &&
                y + h <= size.height + 0.5f)
        << name << " at " << x << "," << y << " " << w << "x" << h << " lies outside";
    controls.push_back(e);
  }
  EXPECT_FALSE(controls.empty());
  for (size_t i = 0; i < controls.size(); ++i) {
    for (size_t k = i + 1; k < controls.size(); ++k) {
      EXPECT_FALSE(Overlap(controls[i], controls[k]))
          << controls[i]["name"] << " and " << controls[k]["name"] << " overlap";
    }
  }
  for (const nlohmann::json& text : texts) {
    for (const nlohmann::json& control : controls) {
      if (text.value("control", "") == control.value("name", "")) continue;
      EXPECT_FALSE(Overlap(text, control))
          << "the text " << text["name"] << " '" << text.value("text", "") << "' lies over "
          << control["name"];
    }
  }
}

TEST_F(MenuPages, EveryPageFitsEveryWindowShapeWithoutOverlapsOrSmallTexts) {
  const char* pages[] = {"Menupage", "Modeselectionpage", "Zoneselectionpage", "Upgradepage",
                         "Missionselectionpage", "Settingspage"};
  GameObject* canvas = GameObject::Find("Menucanvas");
  ASSERT_TRUE(canvas);
  for (const char* page : pages) {
    for (Transform* child : canvas->transform().children()) {
      GameObject* go = child->gameObject();
      if (go->GetComponent<Image>() == nullptr || go->transform().childCount() > 0) {
        // The pages; the backgrounds stay, and so does the keyboard help over every page.
        go->SetActive(go->name() == page || go->name() == "ControlsInfo");
      }
    }
    ASSERT_TRUE(GameObject::Find(page)) << page;
    // Pages that show one of two buttons in one place pick it as they open: the armoury buy
    // or play, the settings sound on or off, each level its lock or its button.
    if (auto* armoury = GameObject::Find(page)->GetComponent<menus::Upgradepage>()) {
      armoury->Upgradeup();
    }
    if (auto* settings = GameObject::Find(page)->GetComponent<menus::Settingspage>()) {
      settings->CheckSoundStatus();
    }
    if (auto* levels = GameObject::Find(page)->GetComponent<menus::Missionselectionpage>()) {
      levels->CheckAllLevels();  // a level shows its lock or its button
    }
    RunFor(1.5f);  // the page's slide-ins settle
    for (const WindowSize& size : kSizes) {
      SCOPED_TRACE(std::string(page) + " at " + std::to_string(size.width) + "x" +
                   std::to_string(size.height));
      ViewSize::Set(size.width, size.height);
      desktop::ScaleCanvasesToWindow();
      Step();  // pages that lay themselves out by the window's size do so
      Canvas::ForceUpdateCanvases();
      CheckPage(Shown(), size);
    }
  }
}

// The level scene, each of its pages shown over the HUD in windows of several shapes.
class LevelPages : public testing_support::LevelScene {
 protected:
  void TearDown() override {
    ViewSize::Reset();
    LevelScene::TearDown();
  }
};

TEST_F(LevelPages, EveryPageFitsEveryWindowShapeWithoutOverlapsOrSmallTexts) {
  ViewSize::Reset();
  Load(1);
  battle::UIcontrol& ui = *battle::UIcontrol::Obj;
  const struct {
    const char* page;
    const char* part;  // a group of the page shown with it, or null
  } pages[] = {{"Pauseset", nullptr},
               {"Resumepageset", nullptr},
               {"Levelcompleteset", "Levelcompletstarset"},
               {"Levelcompleteset", "Levelfailstarset"},
               {"Granadepopup", nullptr},
               {"Launcherpopup", nullptr}};
  for (const auto& shown : pages) {
    GameObject* page = Named(shown.page);
    ASSERT_NE(page, nullptr) << shown.page;
    page->SetActive(true);
    if (shown.part) Named(shown.part)->SetActive(true);
    ui.CheckCash();
    for (const WindowSize& size : kSizes) {
      SCOPED_TRACE(std::string(shown.page) + (shown.part ? std::string("/") + shown.part : "") +
                   " at " + std::to_string(size.width) + "x" + std::to_string(size.height));
      ViewSize::Set(size.width, size.height);
      desktop::ScaleCanvasesToWindow();
      Canvas::ForceUpdateCanvases();
      // The page's backdrop hides the HUD under it: only the page's own elements are seen.
      std::vector<nlohmann::json> own;
      for (nlohmann::json& e : Shown()) {
        if (e.value("page", "") == shown.page) own.push_back(std::move(e));
      }
      CheckPage(own, size);
    }
    if (shown.part) Named(shown.part)->SetActive(false);
    page->SetActive(false);
  }
}

TEST_F(LevelPages, TheKeyHintsOfTheFirstLevelHideWhileOneOfItsPagesIsOpen) {
  Load(1);
  EXPECT_TRUE(desktop::HintsWanted());
  for (const char* name : {"Pauseset", "Resumepageset", "Levelcompleteset"}) {
    SCOPED_TRACE(name);
    GameObject* page = Named(name);
    ASSERT_NE(page, nullptr);
    page->SetActive(true);
    EXPECT_FALSE(desktop::HintsWanted());
    page->SetActive(false);
    EXPECT_TRUE(desktop::HintsWanted());
  }
}

}  // namespace
