#include "desktop/ui_dump.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/draw_list.h"
#include "platform/core/scene_manager.h"
#include "platform/render/camera.h"
#include "platform/services/kv_store.h"
#include "platform/ui/ui.h"
#include "menus/pages.h"
#include "menus/gun_showroom.h"
#include "battle/tutorial.h"
#include "battle/uicontrol.h"
#include "menus/settings_page.h"
#include "player/playercontroller.h"
#include "player/playerflycontroller.h"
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

// The first level's HUD in each phase (in the helicopter with the countdown and the steering
// hint, diving with the height readout, on the ground with the tutorial's texts), in windows
// of three shapes, with the window's control hints over it.
class LevelHud : public testing_support::LevelScene {
 protected:
  void TearDown() override {
    ViewSize::Reset();
    LevelScene::TearDown();
  }

  // The visible lines of the dump of a frame at `width` x `height`, hints included.
  static std::vector<nlohmann::json> Frame(int width, int height) {
    ViewSize::Set(width, height);
    desktop::ScaleCanvasesToWindow();
    Canvas::ForceUpdateCanvases();
    std::vector<desktop::UiItem> items = desktop::BuildInterface();
    if (desktop::HintsWanted()) desktop::AppendHints(items, width, height);
    std::vector<nlohmann::json> out;
    std::istringstream lines(desktop::DumpInterface() +
                             desktop::DumpItems(items, desktop::kHintsSource));
    std::string line;
    while (std::getline(lines, line)) {
      nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
      EXPECT_FALSE(j.is_discarded()) << line;
      if (!j.is_discarded() && j.value("visible", false)) out.push_back(std::move(j));
    }
    return out;
  }
};

TEST_F(LevelHud, TheHintsCoverNoControlAndTheCountdownReadoutAndTutorialTextsNeverMeet) {
  // The texts that tell the player something over the view; none may lie on another.
  const std::set<std::string> messages = {
      "Autodivetext", "Divereadout",  "Flyhint",      "Shoothinttext", "Headshotobj",
      "Tutorialtext0", "Tutorialtext1", "Tutorialtext2", "Tutorialtext3", "Tutorialtext4",
      "Tutorialtext5", "Tutorialtext6", "Tutorialtext7", "Tutorialtext8"};
  const struct {
    int width, height;
  } sizes[] = {{800, 600}, {1280, 720}, {1920, 1080}};
  Load(1);
  auto check = [&](const char* phase, int width, int height, int wantedMessages) {
    SCOPED_TRACE(std::string(phase) + " at " + std::to_string(width) + "x" + std::to_string(height));
    const std::vector<nlohmann::json> shown = Frame(width, height);
    std::vector<nlohmann::json> controls, texts;
    const nlohmann::json* hints = nullptr;
    for (const nlohmann::json& e : shown) {
      const std::string name = e.value("name", "");
      if (e.value("input", false)) controls.push_back(e);
      if (messages.count(name) && e.value("kind", "") == "text") texts.push_back(e);
      if (name == desktop::kHintsSource && e.value("kind", "") == "image") hints = &e;
      if (e.value("kind", "") == "text") {
        EXPECT_GE(e.value("px", 0.0f), 14.0f) << name;
      }
    }
    ASSERT_NE(hints, nullptr) << "the first level shows the control hints";
    const float x = (*hints)["x"], y = (*hints)["y"], w = (*hints)["w"], h = (*hints)["h"];
    EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= width && y + h <= height) << "inside the window";
    EXPECT_FALSE(controls.empty());
    for (const nlohmann::json& control : controls) {
      EXPECT_FALSE(Overlap(*hints, control)) << "the hints cover " << control["name"];
    }
    std::string names;
    for (const nlohmann::json& t : texts) names += t.dump() + "\n";
    EXPECT_EQ(static_cast<int>(texts.size()), wantedMessages) << names;
    for (size_t i = 0; i < texts.size(); ++i) {
      for (size_t k = i + 1; k < texts.size(); ++k) {
        EXPECT_FALSE(Overlap(texts[i], texts[k]))
            << texts[i]["name"] << " and " << texts[k]["name"] << " are drawn over each other";
      }
    }
  };

  RunFor(3.5f);  // the steering hint comes three seconds in, with the countdown running
  for (const auto& size : sizes) check("in the helicopter", size.width, size.height, 2);

  ASSERT_TRUE(player::Playerflycontroller::Obj);
  player::Playerflycontroller::Obj->Jumpnow();
  RunFor(2.0f);
  for (const auto& size : sizes) check("diving", size.width, size.height, 1);

  player::Playerflycontroller::Obj->Isreachedground = true;  // the dive is over
  ASSERT_NE(Land(), nullptr);
  battle::UIcontrol& ui = *battle::UIcontrol::Obj;
  Transform& hud = *ui.Allcontrols->transform().parent();
  GameObject* tutorial = FindBelow(hud, "Tutorial");
  GameObject* flightHints = FindBelow(hud, "Tutorialnew");
  GameObject* shootHint = FindBelow(hud, "Shoothint");
  ASSERT_TRUE(tutorial && flightHints && shootHint);
  tutorial->SetActive(true);
  flightHints->SetActive(true);
  shootHint->SetActive(true);
  ui.Headshotobj->SetActive(true);
  for (int text = 0; text < 9; ++text) {
    tutorial->GetComponent<battle::Tutorial>()->Enabletexts(text);
    for (const auto& size : sizes) check("on the ground", size.width, size.height, 3);
  }
  // At low health the edges are drawn red, most deeply at the very edge.
  player::playercontroller::Obj->hitpoints = 5;
  Step();
  float edge = 0.0f;
  for (const desktop::UiItem& item : desktop::BuildInterface()) {
    if (item.source.rfind("Lowhealthband", 0) == 0 && item.corners[0].x <= 0.5f &&
        item.corners[0].y <= 0.5f) {
      edge = 1.0f - (1.0f - edge) * (1.0f - item.color.a);  // blended over each other
      EXPECT_GT(item.color.r, 0.6f);
      EXPECT_LT(item.color.g, 0.1f);
    }
  }
  EXPECT_GT(edge, 0.4f) << "the corner of the screen is plainly red";
  player::playercontroller::Obj->hitpoints = 100;
  Step();

  // The left-handed layout brings the buttons to the left edge, under the hints.
  PlayerPrefs::SetInt(menus::kLeftHandedKey, 1);
  menus::GameSettings::Reload();
  Step();
  for (const auto& size : sizes) check("left-handed on the ground", size.width, size.height, 3);
  PlayerPrefs::SetInt(menus::kLeftHandedKey, 0);
  menus::GameSettings::Reload();

  // Under a page the hints go, as everything of the HUD under the page's backdrop.
  ui.Showpauseset();
  Step();
  for (const nlohmann::json& e : Frame(1280, 720)) {
    EXPECT_NE(e.value("name", ""), desktop::kHintsSource) << "no hints over the pause page";
  }
  ui.Hidepauseset();
  menus::Settingsmenu::Open();
  Step();
  for (const nlohmann::json& e : Frame(1280, 720)) {
    EXPECT_NE(e.value("name", ""), desktop::kHintsSource) << "no hints over the settings page";
  }
}

}  // namespace
