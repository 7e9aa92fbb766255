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
#include "support/stored_world.h"

namespace {

using namespace platform;

// The menu scene on a fresh store, each of its pages shown alone in windows of several shapes.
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

  // The visible elements the dump lists, as JSON objects.
  static std::vector<nlohmann::json> Shown() {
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
};

bool Overlap(const nlohmann::json& a, const nlohmann::json& b) {
  constexpr float kSlack = 0.5f;  // touching edges are no overlap
  const float ax = a["x"], ay = a["y"], aw = a["w"], ah = a["h"];
  const float bx = b["x"], by = b["y"], bw = b["w"], bh = b["h"];
  return ax + kSlack < bx + bw && bx + kSlack < ax + aw && ay + kSlack < by + bh &&
         by + kSlack < ay + ah;
}

TEST_F(MenuPages, EveryPageFitsEveryWindowShapeWithoutOverlappingControlsOrSmallTexts) {
  const char* pages[] = {"Menupage", "Modeselectionpage", "Zoneselectionpage", "Upgradepage",
                         "Missionselectionpage", "Settingspage"};
  const struct {
    int width, height;
  } sizes[] = {{800, 600}, {1280, 720}, {1920, 1080}, {2560, 1080}, {3840, 2160}};
  GameObject* canvas = GameObject::Find("Menucanvas");
  ASSERT_TRUE(canvas);
  for (const char* page : pages) {
    for (Transform* child : canvas->transform().children()) {
      GameObject* go = child->gameObject();
      if (go->GetComponent<Image>() == nullptr || go->transform().childCount() > 0) {
        go->SetActive(go->name() == page);  // the pages; the backgrounds stay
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
    for (const auto& size : sizes) {
      SCOPED_TRACE(std::string(page) + " at " + std::to_string(size.width) + "x" +
                   std::to_string(size.height));
      ViewSize::Set(size.width, size.height);
      desktop::ScaleCanvasesToWindow();
      Canvas::ForceUpdateCanvases();
      std::vector<nlohmann::json> controls;
      for (const nlohmann::json& e : Shown()) {
        const std::string name = e.value("name", "");
        if (e.value("kind", "") == "text") {
          EXPECT_GE(e.value("px", 0.0f), 14.0f) << name;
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
    }
  }
}

}  // namespace
