/*
 * Covers the small scene components around a level: placing the helicopter, switching theme and
 * detail objects, and the loading overlay. Most tests wire a component by hand, trigger it with a
 * call, a flag or by enabling its object, and then step frames of 0.02 s to see delayed work
 * happen. Wiring has to be finished before a component wakes up or is enabled, which is why some
 * tests use a BuildScope or an inactive object.
 */
#include "battle/level_placement.h"

#include "battle/loadinganim.h"
#include "battle/uicontrol.h"
#include "platform/render/render_state.h"
#include "platform/ui/graphic.h"
#include "support/test_world.h"

using namespace platform;
using namespace battle;

namespace {
class LevelPlacement : public testing_support::TestWorld {};
}  // namespace

TEST_F(LevelPlacement, TheHelicopterMovesToTheSelectedLevelsMarkerAndKeepsItsRotation) {
  // The first and the last marker. For level 5 the expected position is (500, 450, -50).
  for (int level : {1, 5}) {
    UIcontrol::Levelselected = level;
    GameObject* chopper = nullptr;
    Levelshandler* handler = nullptr;
    {
      BuildScope scope;  // the scene is wired before the handler wakes up
      chopper = Make("Chopper");
      chopper->transform().SetEulerAngles({0, 30, 0});
      handler = Make("Levelshandler")->AddComponent<Levelshandler>();
      for (int k = 1; k <= 5; ++k) {
        GameObject* m = Make("Level" + std::to_string(k));
        m->transform().SetPosition({k * 100.0f, 450, -k * 10.0f});
        // The markers are turned by 90 degrees and the helicopter by 30, so a copied rotation
        // would show up in the check below.
        m->transform().SetEulerAngles({0, 90, 0});
        handler->Alllevels.emplace_back(m);
      }
      handler->Chopperobj = chopper;
    }
    EXPECT_EQ(chopper->transform().position(), Vector3(level * 100.0f, 450, -level * 10.0f));
    EXPECT_NEAR(chopper->transform().eulerAngles().y, 30.0f, 1e-3f);
    // The handler of the first pass still exists in the second, so `Obj` has to point to the one
    // that woke up last.
    EXPECT_EQ(Levelshandler::Obj.get(), handler);
  }
}

TEST_F(LevelPlacement, ThemeObjectsComeOnOnePerHundredthOfASecondThenTheChainCancels) {
  auto* theme = Make("Theme")->AddComponent<Enablethemeobjects>();
  std::vector<GameObject*> objs;
  for (int i = 0; i < 3; ++i) {
    objs.push_back(Make("T" + std::to_string(i)));
    objs.back()->SetActive(false);
    theme->Allthemeobjs.emplace_back(objs.back());
  }
  // The direct call switches the first object on at once and schedules the next call.
  theme->Enablenow();
  EXPECT_TRUE(objs[0]->activeSelf());
  EXPECT_FALSE(objs[1]->activeSelf());
  Step();  // 0.02 s later the next call has run (one per frame at this frame length)
  EXPECT_TRUE(objs[1]->activeSelf());
  EXPECT_FALSE(objs[2]->activeSelf());
  // Two more frames run the third and the fourth call. The fourth finds no object left, so `count`
  // stays at 3 and the repetition ends.
  Step(2);
  EXPECT_TRUE(objs[2]->activeSelf());
  EXPECT_EQ(theme->count, 3);
  EXPECT_FALSE(theme->IsInvoking(&Enablethemeobjects::Enablenow)) << "the fourth call cancels";
  auto* empty = Make("Empty")->AddComponent<Enablethemeobjects>();
  // With an empty list the very first call already cancels.
  empty->Enablenow();
  EXPECT_FALSE(empty->IsInvoking(&Enablethemeobjects::Enablenow));
}

TEST_F(LevelPlacement, DisableitSwitchesItsObjectOffAfterItsDelayEachTimeItIsEnabled) {
  GameObject* go = Make("Popup");
  go->AddComponent<Disableit>();
  // 0.14 s and 0.16 s lie on either side of the delay.
  RunFor(0.14f);
  EXPECT_TRUE(go->activeSelf());
  RunFor(0.02f);
  EXPECT_FALSE(go->activeSelf());
  // Switching the object on again has to start a new delay, as the first one is used up.
  go->SetActive(true);
  RunFor(0.16f);
  EXPECT_FALSE(go->activeSelf());
}

TEST_F(LevelPlacement, DescentSwitchAndDependencyOnlySwitchTheirObjects) {
  GameObject* on = Make("Detail");
  on->SetActive(false);
  GameObject* off = Make("High");
  auto* graphics = Make("G")->AddComponent<Enableallgraphics>();
  graphics->Enableset = on;
  graphics->Disableset = off;
  graphics->Showgraphicsnow();
  EXPECT_TRUE(on->activeSelf());
  EXPECT_FALSE(off->activeSelf());
  GameObject* target = Make("Target");
  target->SetActive(false);
  GameObject* holder = Make("Holder");
  // The holder is inactive while the component is added, so `Objecttoenable` is set before the
  // component is enabled for the first time.
  holder->SetActive(false);
  holder->AddComponent<Enabledependecy>()->Objecttoenable = target;
  holder->SetActive(true);
  EXPECT_TRUE(target->activeSelf());
  holder->SetActive(false);
  EXPECT_TRUE(target->activeSelf()) << "never switched off again";
}

TEST_F(LevelPlacement, LodToolsKeepOnlyLowModelsAndSwitchGroupsInBulk) {
  GameObject* root = Make("Forest");
  GameObject* tree = Make("Tree1", &root->transform());
  tree->AddComponent<LODGroup>();
  GameObject* high = Make("Tree", &tree->transform());
  GameObject* low = Make("TreeLow", &tree->transform());
  // The handler collects the LOD groups below it as soon as it is added, so the tree has to exist
  // before this line.
  auto* handler = root->AddComponent<Lodhandler>();
  ASSERT_EQ(handler->Alllodobjects.size(), 1u);
  handler->Disableobjects = true;
  handler->Disablelods = true;
  Step();
  EXPECT_FALSE(high->activeSelf());
  EXPECT_TRUE(low->activeSelf());
  EXPECT_FALSE(tree->GetComponent<LODGroup>()->enabled());
  // The flags work like buttons: the handler clears this one after acting on it.
  EXPECT_FALSE(handler->Disableobjects);

  auto* status = root->AddComponent<Lodstatus>();
  auto* theme = Make("Theme")->AddComponent<Enablethemeobjects>();
  status->_Enablethemeref = theme;
  status->Getnow = true;
  status->Enablenow = true;  // runs before Getnow in the same frame: the list is still empty
  Step();
  EXPECT_FALSE(tree->GetComponent<LODGroup>()->enabled());
  ASSERT_EQ(status->Alllodobjs.size(), 1u);
  // Switches the collected tree off and hands it to the theme component, whose `Enablenow` then
  // brings it back on.
  status->Assignallobjectstoenabletheme = true;
  Step();
  EXPECT_FALSE(tree->activeSelf());
  ASSERT_EQ(theme->Allthemeobjs.size(), 1u);
  theme->Enablenow();
  EXPECT_TRUE(tree->activeSelf());
}

namespace {
// Registers two scenes, each building one named root object, so a finished load can be recognised
// by that object. The overlay stays inactive until a test enables it, which is what starts the
// load.
class Loading : public testing_support::TestWorld {
 protected:
  Loadinganim* overlay = nullptr;
  void SetUp() override {
    SceneManager::AddToBuild("Menu", [](const Scene&) { CreateGameObject("MenuRoot"); });
    SceneManager::AddToBuild("Ingame1", [](const Scene&) { CreateGameObject("LevelRoot"); });
    GameObject* go = Make("Loadingset");
    go->SetActive(false);
    overlay = go->AddComponent<Loadinganim>();
    overlay->_ProgressBarSlider = Make("Bar")->AddComponent<Image>();
    overlay->_Loadingnumbertext = Make("Number")->AddComponent<Text>();
  }
};
}  // namespace

TEST_F(Loading, ProgressTextReadsTenAtTheStartAndHundredFromNinetyPercent) {
  Loadinganim::Levelname = "Ingame1";
  // The load takes the overlay and its widgets away with the old scene. These references turn
  // empty then and can be tested, while the raw `overlay` pointer may no longer be used.
  Ref<Text> number = overlay->_Loadingnumbertext;
  Ref<Image> bar = overlay->_ProgressBarSlider;
  overlay->gameObject()->SetActive(true);
  EXPECT_FLOAT_EQ(bar->fillAmount(), 0.0f);
  std::vector<std::string> seen;
  for (int i = 0; i < 8 && number; ++i) {
    Step();
    if (number && !number->text().empty()) seen.push_back(number->text());
  }
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "10");
  EXPECT_EQ(seen.back(), "100");
  EXPECT_NE(GameObject::Find("LevelRoot"), nullptr);
}

TEST_F(Loading, AnEmptyLevelNameLoadsNothing) {
  Loadinganim::Levelname = "";
  overlay->gameObject()->SetActive(true);
  // Longer than the eight frames in which the test above sees a whole load finish.
  Step(10);
  EXPECT_EQ(GameObject::Find("LevelRoot"), nullptr);
  EXPECT_FLOAT_EQ(overlay->_ProgressBarSlider->fillAmount(), 0.0f);
}
