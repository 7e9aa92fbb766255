// The level scene's on-screen controls sit in their screen corners whatever the screen size,
// and touches find them there.
#include <map>
#include <string>

#include "battle/uicontrol.h"
#include "platform/input/input.h"
#include "platform/services/screen.h"
#include "platform/ui/ui.h"
#include "player/sticks.h"
#include "support/level_scene.h"

using namespace platform;
using battle::UIcontrol;

namespace {

enum class Corner { kBottomLeft, kBottomRight, kTopLeft, kTopRight, kTopCentre };

struct Control {
  const char* name;
  Corner corner;
  bool takesTouches;
};

// Every control of the level screen that is anchored to an edge of it.
const Control kControls[] = {
    {"Targettext", Corner::kTopLeft, false},
    {"Alivetext", Corner::kTopLeft, false},
    {"Pausebutton", Corner::kTopRight, true},
    {"Autodivetext", Corner::kTopCentre, false},
    {"Flyjoystick", Corner::kBottomLeft, true},
    {"Jumpbutton", Corner::kBottomRight, true},
    {"Joystick", Corner::kBottomLeft, true},
    {"Healthvalue", Corner::kTopCentre, false},
    {"Shootbutton", Corner::kBottomRight, true},
    {"Zoombutton", Corner::kBottomRight, true},
    {"Crouchbutton", Corner::kBottomRight, true},
    {"Groundjumpbutton", Corner::kBottomRight, true},
    {"Grenadebutton", Corner::kBottomRight, true},
    {"Availablegrenadestext", Corner::kBottomRight, false},
    {"Launcherbutton", Corner::kBottomRight, true},
    {"Weaponbutton", Corner::kBottomRight, true},
};

// How far the control stands in from the edges of its corner (for a top-centre control: from
// the top, and its centre's offset from the middle), pixels.
Vector2 InsetFromCorner(const Rect& r, Corner corner, float w, float h) {
  switch (corner) {
    case Corner::kBottomLeft: return {r.xMin(), r.yMin()};
    case Corner::kBottomRight: return {w - r.xMax(), r.yMin()};
    case Corner::kTopLeft: return {r.xMin(), h - r.yMax()};
    case Corner::kTopRight: return {w - r.xMax(), h - r.yMax()};
    case Corner::kTopCentre: return {r.center().x - w / 2, h - r.yMax()};
  }
  return {};
}

// Inside the screen quarter of its corner (a top-centre control: the upper half).
bool InItsQuarter(const Rect& r, Corner corner, float w, float h) {
  bool onScreen = r.xMin() >= 0 && r.yMin() >= 0 && r.xMax() <= w && r.yMax() <= h;
  bool left = r.xMax() <= w / 2, right = r.xMin() >= w / 2;
  bool bottom = r.yMax() <= h / 2, top = r.yMin() >= h / 2;
  switch (corner) {
    case Corner::kBottomLeft: return onScreen && left && bottom;
    case Corner::kBottomRight: return onScreen && right && bottom;
    case Corner::kTopLeft: return onScreen && left && top;
    case Corner::kTopRight: return onScreen && right && top;
    case Corner::kTopCentre: return onScreen && top;
  }
  return false;
}

class HudLayout : public testing_support::LevelScene {
 protected:
  void TearDown() override {
    LevelScene::TearDown();
    Screen::Reset();
  }
  void Load(int level) {
    ASSERT_NO_FATAL_FAILURE(LevelScene::Load(level));
    GameObject* hud = GameObject::Find("HUD");
    ASSERT_NE(hud, nullptr);
    for (const Control& c : kControls) {
      controls[c.name] = FindBelow(hud->transform(), c.name);
      ASSERT_NE(controls[c.name], nullptr) << c.name;
    }
  }

  // Checks every control's place on a w x h screen and that a touch at its middle finds it
  // on top; `insets` holds the insets seen on the first screen size, which every later one
  // must repeat.
  void CheckLayout(float w, float h) {
    UIcontrol& ui = *UIcontrol::Obj;
    ui.Allcontrols->SetActive(true);
    ui.Flycontrolset->SetActive(true);
    ui.Shootingcontrolset->SetActive(true);
    for (const Control& c : kControls) {
      Rect r = ScreenRect(controls[c.name]);
      EXPECT_TRUE(InItsQuarter(r, c.corner, w, h))
          << c.name << " at " << w << " x " << h << ": " << r.xMin() << ".." << r.xMax() << ", "
          << r.yMin() << ".." << r.yMax();
      Vector2 inset = InsetFromCorner(r, c.corner, w, h);
      auto [seen, first] = insets.emplace(c.name, inset);
      EXPECT_NEAR(inset.x, seen->second.x, 1e-3f) << c.name << " at " << w << " x " << h;
      EXPECT_NEAR(inset.y, seen->second.y, 1e-3f) << c.name << " at " << w << " x " << h;
      if (!c.takesTouches) continue;
      // Alone among the touch controls, so the ones that share a place do not hide it.
      for (const Control& other : kControls) {
        if (other.takesTouches) controls[other.name]->SetActive(&other == &c);
      }
      auto hits = EventSystem::RaycastAll(r.center());
      ASSERT_FALSE(hits.empty()) << c.name << " at " << w << " x " << h;
      EXPECT_EQ(hits.front().gameObject->name(), c.name) << " at " << w << " x " << h;
    }
  }

  std::map<std::string, GameObject*> controls;
  std::map<std::string, Vector2> insets;
};

}  // namespace

TEST_F(HudLayout, EveryControlSitsInItsCornerOnAWideScreenAndAfterTheScreenIsResized) {
  Load(2);
  CheckLayout(1280, 720);

  Screen::SetResolution(2400, 1080, true);
  Step();  // the screen canvas follows the new size within the frame
  CheckLayout(2400, 1080);
  // The hurt flash and the hint background cover the whole wider screen.
  for (const char* overlay : {"Hiteffect", "Hintbackground"}) {
    SCOPED_TRACE(overlay);
    GameObject* go = nullptr;  // switched off until needed, so searched among all objects
    for (GameObject* o : Engine::Current().AllObjects()) {
      if (o->name() == overlay) go = o;
    }
    ASSERT_NE(go, nullptr);
    const Rect cover = ScreenRect(go);
    EXPECT_NEAR(cover.x, 0.0f, 0.5f);
    EXPECT_NEAR(cover.y, 0.0f, 0.5f);
    EXPECT_NEAR(cover.width, 2400.0f, 0.5f);
    EXPECT_NEAR(cover.height, 1080.0f, 0.5f);
  }

  // A thumb on the right half of the move stick pushes the player right.
  for (const Control& c : kControls) {
    if (c.takesTouches) controls[c.name]->SetActive(false);
  }
  GameObject* stick = controls["Joystick"];
  stick->SetActive(true);
  Rect r = ScreenRect(stick);
  int finger = fingers.Press({r.center().x + r.width / 4, r.center().y});
  Step();
  auto* joystick = stick->GetComponent<player::Virtualjoystick>();
  ASSERT_NE(joystick, nullptr);
  EXPECT_TRUE(player::Virtualjoystick::isJoystickmoving);
  EXPECT_NEAR(joystick->Horizontal(), 0.5f, 1e-3f);
  EXPECT_NEAR(joystick->Vertical(), 0.0f, 1e-3f);
  fingers.Release(finger);
  Step();
}

TEST_F(HudLayout, ALevelStartedOnAPhoneSizedScreenHasItsControlsInTheCornersFromTheStart) {
  Screen::SetResolution(2400, 1080, true);
  Load(2);
  CheckLayout(2400, 1080);
  // The same insets from the corners as on the default screen.
  Screen::SetResolution(1280, 720, false);
  Step();
  CheckLayout(1280, 720);
}
