/*
 * Walks the ground tutorial and the timed flight hints through simulated time. The fixture starts
 * level one, gives the tutorial its texts and button images and registers it with the level
 * controller. The ground tests then call the controller's input methods and read back the
 * tutorial's step count, the visible text and the state of the buttons. StartTutorial has to come
 * first in those tests, because the fixture's pointers are null until it runs.
 */
#include "battle/tutorial.h"
#include "battle_fixture.h"

using namespace battle_test;
using battle::Tutorial;
using battle::Tutorialnew;

namespace {

class Tutorials : public BattleWorld {
 protected:
  Tutorial* tutorial = nullptr;
  std::vector<GameObject*> texts;
  Image *shoot = nullptr, *zoom = nullptr, *jump = nullptr, *crouch = nullptr;

  // The ground tutorial wired to the level controller, switched on as level 1 does.
  void StartTutorial() {
    StartLevel(1);
    GameObject* go = Make("Tutorial");
    tutorial = go->AddComponent<Tutorial>();  // switches its own object off
    EXPECT_FALSE(go->activeSelf());
    for (int i = 0; i < 9; ++i) {
      // Pushed in the same order as into Alltutorialtexts, so an index from ShownText is also the
      // tutorial's own text index.
      texts.push_back(Make("Text" + std::to_string(i)));
      tutorial->Alltutorialtexts.emplace_back(texts.back());
    }
    shoot = Make("Shoot")->AddComponent<Image>();
    zoom = Make("Zoom")->AddComponent<Image>();
    jump = Make("Jump")->AddComponent<Image>();
    crouch = Make("Crouch")->AddComponent<Image>();
    tutorial->Shootbtn = shoot;
    tutorial->Zoombtn = zoom;
    tutorial->Jumpbtn = jump;
    tutorial->Crouchbtn = crouch;
    ui->_Tutorialref = tutorial;
    // All wiring has to be done by now: activation plus one step opens the tutorial at text 0 with
    // its controls locked.
    go->SetActive(true);
    Step();
  }
  // A later match overwrites an earlier one, so texts 3 and 7 both active would give 7; -1 means
  // that no text is active.
  int ShownText() const {
    int shown = -1;
    for (size_t i = 0; i < texts.size(); ++i) {
      if (texts[i]->activeSelf()) shown = static_cast<int>(i);
    }
    return shown;
  }
};

}  // namespace

TEST_F(Tutorials, FlightHintsAppearThreeSecondsIntoLevelOneAndSwitchOffElsewhere) {
  // Set before AddComponent, since the component has already acted on the level by the time that
  // call returns.
  UIcontrol::Levelselected = 2;
  GameObject* other = Make("Hints2");
  other->AddComponent<Tutorialnew>();
  EXPECT_FALSE(other->activeSelf());
  EXPECT_FALSE(Tutorialnew::Obj);

  UIcontrol::Levelselected = 1;
  GameObject* hints = Make("Hints1");
  GameObject* fly = Make("Flyhint");
  fly->SetActive(false);
  GameObject* bg = Make("Bg");
  bg->SetActive(false);
  GameObject* shootHint = Make("Shoothint");
  shootHint->SetActive(false);
  Tutorialnew* t;
  {
    BuildScope scope;
    t = hints->AddComponent<Tutorialnew>();
    t->Flycontrolset = fly;
    t->Bgobj = bg;
    t->Shootcontrolset = shootHint;
  }
  // The two runs add up to 3.1 s, so the checks sit on either side of the three-second mark.
  RunFor(2.9f);
  EXPECT_FALSE(fly->activeSelf());
  RunFor(0.2f);
  EXPECT_TRUE(fly->activeSelf());
  Tutorialnew::Obj->Hideflycontrolset();
  EXPECT_FALSE(fly->activeSelf());
  Tutorialnew::Obj->Showshootcontrolset();
  EXPECT_TRUE(bg->activeSelf());
  EXPECT_TRUE(shootHint->activeSelf());
  t->Hideshootcontrolset();
  EXPECT_FALSE(shootHint->activeSelf());
  EXPECT_FALSE(hints->activeSelf());
  EXPECT_FALSE(bg->activeSelf()) << "disabling the hints takes the background with them";
}

TEST_F(Tutorials, TheStepsRunInOrderAndAReleaseOfShootOnlyCountsAtStepTwo) {
  StartTutorial();
  EXPECT_EQ(ShownText(), 0);
  EXPECT_FALSE(shoot->raycastTarget());
  EXPECT_FALSE(jump->enabled());
  ui->Stopshootnow();
  EXPECT_EQ(tutorial->count, 0) << "a shoot release at step 0 does nothing";
  tutorial->OnAimCameraMoved();
  EXPECT_EQ(tutorial->count, 1);
  tutorial->OnStickPressed();
  tutorial->OnStickPressed();  // twice within 3 s: two runs, the same state
  // Outlasts the delay started by the stick. The count goes from 1 to 2, not to 3, despite the two
  // presses.
  RunFor(3.1f);
  EXPECT_EQ(tutorial->count, 2);
  EXPECT_TRUE(tutorial->Disablejoystick);
  EXPECT_TRUE(shoot->raycastTarget());
  // The release that was ignored at step 0 now moves the count from 2 to 3.
  ui->Shootnow();
  ui->Stopshootnow();
  EXPECT_EQ(tutorial->count, 3);
  EXPECT_EQ(ShownText(), 3);
  EXPECT_TRUE(zoom->raycastTarget()) << "text 3 opens the zoom button";
  ui->CheckZoomstatus();
  // The count moves at once but its text lags: nothing is visible right after the press, and text
  // 4 is up 2.05 s later.
  EXPECT_EQ(tutorial->count, 4);
  EXPECT_EQ(ShownText(), -1);
  RunFor(2.05f);
  EXPECT_EQ(ShownText(), 4);
  ui->CheckZoomstatus();
  EXPECT_EQ(tutorial->count, 5);
  // Text index and step count differ here, so one can't be derived from the other.
  EXPECT_EQ(ShownText(), 7);
  EXPECT_TRUE(jump->enabled());
  ui->CheckJumpfunc();
  EXPECT_EQ(tutorial->count, 6);
  ui->DisableJumpe();
  ui->CheckCrouchStatus();
  EXPECT_EQ(tutorial->count, 7);
  ui->CheckCrouchStatus();
  EXPECT_EQ(tutorial->count, 8);
  EXPECT_EQ(ShownText(), 8);
  EXPECT_FALSE(tutorial->Disablejoystick) << "every control is unlocked at the end";
  EXPECT_TRUE(crouch->raycastTarget());
  EXPECT_TRUE(jump->raycastTarget());
}

TEST_F(Tutorials, TheJumpAndCrouchControlsComeBackWithTheirLabelsAtTheStepsThatAskForThem) {
  StartTutorial();
  GameObject* jumpLabel = Make("Jumplabel", jump->transform());
  GameObject* crouchLabel = Make("Crouchlabel", crouch->transform());
  // The tutorial hid them as it opened; labels made later are hidden by the same rule.
  Tutorial::Showcontrol(jump, false);
  Tutorial::Showcontrol(crouch, false);
  // Both labels must start hidden, or the later checks that they are visible would prove nothing.
  ASSERT_FALSE(jumpLabel->activeSelf());
  // Writing the count skips the earlier steps. The zoom call takes it from 4 to 5 and restores
  // jump alone; crouch waits until the jump makes it 6.
  tutorial->count = 4;  // the zoom-out step
  ui->CheckZoomstatus();
  ASSERT_EQ(tutorial->count, 5);
  EXPECT_TRUE(jump->enabled());
  EXPECT_TRUE(jumpLabel->activeSelf()) << "\"Tap jump to jump\" over a blank button";
  EXPECT_FALSE(crouchLabel->activeSelf());
  ui->CheckJumpfunc();
  ASSERT_EQ(tutorial->count, 6);
  EXPECT_TRUE(crouch->enabled());
  EXPECT_TRUE(crouchLabel->activeSelf()) << "\"Tap crouch to duck\" over a blank button";
  ui->DisableJumpe();  // the jump it asked for is a static of the level controller
}
