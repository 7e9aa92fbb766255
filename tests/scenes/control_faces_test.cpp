// Every control a player can touch shows what it does: a text or a drawn icon on it, on every
// page of the menu and the level, shown or not. Pages hide what lies under them, hints and tutorial texts included.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "support/level_scene.h"

using namespace platform;

namespace {

// Controls that are their own picture: the sticks show their knob, the slider and the
// scrollbar their bar and handle.
const std::set<std::string> kSelfDrawn = {"Flyjoystick", "Joystick", "Sensitivityslider",
                                          "Levelscrollbar"};

bool TakesTouches(GameObject& go) {
  Graphic* g = go.GetComponent<Graphic>();
  if (!g || !g->raycastTarget()) return false;
  return go.GetComponent<Selectable>() || go.GetComponent<EventTrigger>();
}

// A text with something in it, a picture, or an icon's bar, under `go` (itself included).
bool ShowsSomething(GameObject& go) {
  if (go.GetComponent<RawImage>()) return true;
  if (Text* text = go.GetComponent<Text>(); text && !text->text().empty() && text->color().a > 0) {
    return true;
  }
  if (go.name().find("icon") != std::string::npos || go.name().find("coin") != std::string::npos) {
    if (go.transform().childCount() > 0) return true;
  }
  for (Transform* child : go.transform().children()) {
    if (ShowsSomething(*child->gameObject())) return true;
  }
  return false;
}

// Every touchable control of the scene, active or not, without a text or an icon on it.
std::vector<std::string> BlankControls() {
  std::vector<std::string> blank;
  for (GameObject* go : Engine::Current().AllObjects()) {
    if (!TakesTouches(*go) || kSelfDrawn.count(go->name())) continue;
    if (!ShowsSomething(*go)) blank.push_back(go->name());
  }
  return blank;
}

// The first child of a page is a backdrop covering it that takes touches.
// The object of that name, shown or not.
GameObject* Named(const std::string& name) {
  for (GameObject* each : Engine::Current().AllObjects()) {
    if (each->name() == name) return each;
  }
  return nullptr;
}

bool HasBackdrop(const std::string& page) {
  GameObject* go = Named(page);
  if (!go || go->transform().childCount() == 0) return false;
  GameObject* first = go->transform().GetChild(0)->gameObject();
  Image* image = first->GetComponent<Image>();
  RectTransform* rect = RectTransform::Of(first);
  return image && image->raycastTarget() && image->color().a >= 0.9f &&
         rect->anchorMin() == Vector2(0, 0) && rect->anchorMax() == Vector2(1, 1);
}

class ControlFaces : public testing_support::LevelScene {};

TEST_F(ControlFaces, EveryControlOfTheLevelShowsATextOrAnIconAndItsPagesHideTheHud) {
  Load(1);
  EXPECT_EQ(BlankControls(), std::vector<std::string>{});
  for (const char* page : {"Pauseset", "Resumepageset", "Levelcompleteset", "Granadepopup",
                           "Launcherpopup"}) {
    EXPECT_TRUE(HasBackdrop(page)) << page;
    // Drawn after, so over, the hints and the tutorial.
    for (const char* under : {"Tutorialnew", "Tutorial", "Allcontrols"}) {
      EXPECT_GT(Named(page)->transform().GetSiblingIndex(), Named(under)->transform().GetSiblingIndex())
          << page << " over " << under;
    }
  }
}

TEST_F(ControlFaces, EveryControlOfTheMenuShowsATextOrAnIcon) {
  SceneManager::LoadScene("Menu");
  Step();
  for (const char* page : {"Menuplaybutton", "Levelbutton30", "Gunbuybutton", "Modebackbutton"}) {
    ASSERT_NE(Named(page), nullptr) << page;
  }
  EXPECT_EQ(BlankControls(), std::vector<std::string>{});
}

TEST_F(ControlFaces, NoTwoControlsOfALevelPageLieOverEachOther) {
  Load(1);
  for (const char* page : {"Pauseset", "Resumepageset", "Levelcompleteset"}) {
    SCOPED_TRACE(page);
    std::vector<std::pair<std::string, std::array<Vector3, 4>>> controls;
    std::vector<Transform*> open{&Named(page)->transform()};
    while (!open.empty()) {
      Transform* t = open.back();
      open.pop_back();
      for (Transform* child : t->children()) open.push_back(child);
      GameObject* go = t->gameObject();
      if (go->GetComponent<Selectable>() && TakesTouches(*go)) {
        controls.emplace_back(go->name(), RectTransform::Of(go)->GetWorldCorners());
      }
    }
    ASSERT_GE(controls.size(), 2u);
    for (size_t i = 0; i < controls.size(); ++i) {
      for (size_t k = i + 1; k < controls.size(); ++k) {
        const auto& a = controls[i].second;
        const auto& b = controls[k].second;
        const bool apart = a[2].x <= b[0].x || b[2].x <= a[0].x || a[2].y <= b[0].y ||
                           b[2].y <= a[0].y;
        EXPECT_TRUE(apart) << controls[i].first << " and " << controls[k].first << " overlap: "
                           << a[0].x << "," << a[0].y << " " << a[2].x << "," << a[2].y << " vs "
                           << b[0].x << "," << b[0].y << " " << b[2].x << "," << b[2].y;
      }
    }
  }
}

TEST_F(ControlFaces, ThePausePageOpensShowingTheStoredLookSensitivity) {
  PlayerPrefs::SetInt(battle::Upgradepage::Sensitivityvalue, 7);
  Load(1);
  Named("Pauseset")->SetActive(true);
  Step();
  EXPECT_EQ(Named("Sensitivityvalue")->GetComponent<Text>()->text(), "7.0");
}

TEST_F(ControlFaces, TheFireButtonIsRedAsTheTutorialSays) {
  Load(1);
  GameObject* fire = Named("Shootbutton");
  ASSERT_NE(fire, nullptr);
  const Color c = fire->GetComponent<Image>()->color();
  EXPECT_GT(c.r, 0.6f);
  EXPECT_LT(c.g, 0.3f);
  EXPECT_LT(c.b, 0.3f);
}

TEST_F(ControlFaces, TheHealthBarShowsThePlayersHitPointsAsANumber) {
  Load(1);
  player::playercontroller* ground = Land();
  ASSERT_NE(ground, nullptr);
  const battle::UIcontrol& ui = *battle::UIcontrol::Obj;
  ASSERT_TRUE(ui.Healthtext);
  EXPECT_EQ(ui.Healthtext->text(), "100");
  ground->DamagePlayer(37.5f);
  EXPECT_EQ(ui.Healthtext->text(), "63");
  EXPECT_FLOAT_EQ(ui.Healthvalue->fillAmount(), 0.625f);
  ground->DamagePlayer(80.0f);  // past zero the number stays at nothing left
  EXPECT_EQ(ui.Healthtext->text(), "0");
}

}  // namespace
