/*
 * Exercises the on-screen movement stick, the camera turning that shares the screen with it, and
 * the slider that stores a sensitivity. Stick cases either hand a position straight to OnDrag or
 * go through scripted touches, where a Step() after a press, move or release lets the components
 * see it. Finger ids and the sensitivity are static members, so they are read through the class
 * and outlive a single component.
 */
#include <cmath>

#include "battle/tutorial.h"
#include "player_fixture.h"
#include "scenes/ui_kit.h"

using namespace player_test;

namespace {

// A canvas with a 200 x 100 stick background whose pivot is its bottom-right corner at
// screen (400, 100): the rectangle spans x 200..400 and y 100..200.
class Sticks : public PlayerWorld {
 protected:
  GameObject* canvas = nullptr;
  player::Virtualjoystick* stick = nullptr;
  Image* knob = nullptr;

  void SetUp() override {
    PlayerWorld::SetUp();
    canvas = scenes::MakeCanvas("HUD");
    Image* bg = scenes::MakeImage(canvas, "Joystick", {{0, 0}, {400, 100}, {200, 100}},
                                  {1, 1, 1, 1}, true);
    // With this pivot the finger must be measured from the middle of the rectangle, (300, 150),
    // and not from the pivot; the vectors expected below hold only then.
    bg->rectTransform()->SetPivot({1, 0});
    knob = scenes::MakeImage(bg->gameObject(), "Joystickknob", {{0.5f, 0.5f}, {0, 0}, {40, 40}});
    stick = bg->gameObject()->AddComponent<player::Virtualjoystick>();
    stick->Joystickimage = knob;
    Step();
  }

  // Calls the handler directly with nothing but a position, so no touch is pressed and the result
  // can be read without stepping a frame.
  void DragTo(Vector2 point) {
    PointerEventData data;
    data.position = point;
    stick->OnDrag(data);
  }
};

}  // namespace

TEST_F(Sticks, TheFingerOnTheBackgroundGivesAVectorOfAtMostUnitLengthAndPlacesTheKnob) {
  struct Case {
    const char* what;
    Vector2 point;
    Vector3 vector;
  };
  // A corner gives the raw vector (-1, 1) with length 1.414; divided by that length, each part
  // becomes 0.7071, the square root of 0.5.
  const float h = std::sqrt(0.5f);
  const Case cases[] = {
      {"centre", {300, 150}, {0, 0, 0}},
      {"right edge", {400, 150}, {1, 0, 0}},
      {"top-left corner, normalised", {200, 200}, {-h, 0, h}},
      {"far outside, normalised", {1000, 150}, {1, 0, 0}},
      {"half way to the right edge, kept short", {350, 150}, {0.5f, 0, 0}},
      {"down and left of the centre, kept short", {250, 125}, {-0.5f, 0, -0.5f}},
      {"top edge", {300, 200}, {0, 0, 1}},
      {"bottom-right corner, the pivot, normalised", {400, 100}, {h, 0, -h}},
  };
  // Offsets are divided by half the background's size. For (250, 125) that is (250 - 300) / 100 =
  // -0.5 and (125 - 150) / 50 = -0.5; its length of 0.707 is below 1, so it stays as it is. Screen
  // y ends up in z, and y stays 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DragTo(c.point);
    EXPECT_NEAR(stick->inputvector.x, c.vector.x, 1e-4f);
    EXPECT_EQ(stick->inputvector.y, 0.0f);
    EXPECT_NEAR(stick->inputvector.z, c.vector.z, 1e-4f);
    const Vector2 knobAt = knob->rectTransform()->anchoredPosition();
    // The knob uses the limited vector, so a finger at x 1000 still leaves it 100 px from the
    // centre, on the background's edge.
    EXPECT_NEAR(knobAt.x, c.vector.x * 100.0f, 1e-3f);
    EXPECT_NEAR(knobAt.y, c.vector.z * 50.0f, 1e-3f);
  }
}

TEST_F(Sticks, AtRestTheStickReadsTheKeyboardAxes) {
  DragTo({300, 150});
  input.KeyDown(KeyCode::kD);
  RunFor(0.5f);
  EXPECT_GT(stick->Horizontal(), 0.5f);
  EXPECT_FLOAT_EQ(stick->Horizontal(), Input::GetAxis("Horizontal"));
  // D is still held here, so the -1 shows that a deflected stick wins over the keyboard.
  DragTo({200, 150});
  EXPECT_FLOAT_EQ(stick->Horizontal(), -1.0f);
}

TEST_F(Sticks, AFrozenTutorialStickReportsNoMovement) {
  auto* tutorial = Make("Tutorial")->AddComponent<battle::Tutorial>();
  Step();
  tutorial->Disablejoystick = true;
  stick->_Tutorialref = tutorial;
  // Without the tutorial's flag this point would give (1, 0, 0) and move the knob to the right
  // edge.
  DragTo({400, 150});
  EXPECT_EQ(stick->inputvector, Vector3(0.0f));
  EXPECT_EQ(knob->rectTransform()->anchoredPosition(), Vector2(0.0f));
}

TEST_F(Sticks, PressingRecordsTheFingerAndReleasingCentresTheStick) {
  ScriptedInput fingers;
  const int id = fingers.Press({390, 150});
  Step();
  EXPECT_TRUE(player::Virtualjoystick::isJoystickmoving);
  EXPECT_EQ(player::Virtualjoystick::Fingerid, id);
  EXPECT_NEAR(stick->inputvector.x, 0.9f, 1e-4f) << "10 px left of the right edge, half way up";
  EXPECT_NEAR(stick->inputvector.z, 0.0f, 1e-4f);
  fingers.Release(id);
  Step();
  EXPECT_FALSE(player::Virtualjoystick::isJoystickmoving);
  EXPECT_EQ(player::Virtualjoystick::Fingerid, -1);
  EXPECT_EQ(stick->inputvector, Vector3(0.0f));

  // The fire button's finger goes through the level controller's link.
  const int fire = fingers.Press({900, 500});
  Step();
  // The call takes no finger id, so the press has to be stepped first; the fire finger is then the
  // only one down.
  battle::Published<battle::TouchInputLink>::Get()->StoreFingerId1();
  EXPECT_EQ(player::Virtualjoystick::Fingerid1, fire);
  battle::Published<battle::TouchInputLink>::Get()->ResetFingerId1();
  EXPECT_EQ(player::Virtualjoystick::Fingerid1, -1);
}

TEST_F(Sticks, ADragOfAHundredPixelsTurnsTheViewSixtyDegreesOrOneHundredTwentyWithAThumbOnTheStick) {
  Screen::width = 1000;
  Screen::height = 500;
  auto* aim = Make("Aimcamera")->AddComponent<player::CameraControllesAssaults>();
  Step();
  ScriptedInput fingers;
  int thumb = -1;
  // The look finger moves 100 px right; a thumb on the stick moves 50 px along with it.
  auto drag = [&](Vector2 from) {
    const float before = aim->rotationX;
    const int id = fingers.Press(from);
    Step();
    fingers.Move(id, from + Vector2(100, 0));
    if (thumb >= 0) fingers.Move(thumb, {350, 150});
    Step();
    const float turned = aim->rotationX - before;
    fingers.Release(id);
    Step();
    return turned;
  };
  EXPECT_NEAR(drag({600, 400}), 60.0f, 1e-3f);

  thumb = fingers.Press({300, 150});  // on the stick: its finger never turns the view
  Step();
  EXPECT_NEAR(drag({600, 400}), 120.0f, 1e-3f);
  // The thumb was pressed first and so has index 0, the one the camera skips.
  EXPECT_EQ(aim->Ignorevalue, 0);

  fingers.Release(thumb);
  thumb = -1;
  Step();
  EXPECT_EQ(aim->Ignorevalue, -1) << "the stick's finger lifted";
  EXPECT_NEAR(drag({600, 400}), 60.0f, 1e-3f) << "a later touch at index 0 turns the view";
}

TEST_F(Sticks, TheSensitivitySliderStoresItsValueRoundedUp) {
  PlayerPrefs::SetInt(battle::Upgradepage::Sensitivityvalue, 2);
  GameObject* host = Make("Sensitivityslider", &canvas->transform());
  host->AddComponent<Image>();
  auto* slider = host->AddComponent<Slider>();
  slider->SetMaxValue(10.0f);
  // The host stays inactive until the slider and listener are linked, so activating it can load
  // the stored 2 into both.
  host->SetActive(false);
  auto* setting = host->AddComponent<player::Checkslidervalue>();
  setting->_Slidervalue = slider;
  slider->onValueChanged.Add([setting](float) { setting->CheckSlidervaluefunc(); }, setting);
  host->SetActive(true);
  EXPECT_EQ(player::Checkslidervalue::Sensitivityvalue, 2);
  EXPECT_FLOAT_EQ(slider->value(), 2.0f);
  // 4.2 is stored as 5, while the whole values 7 and 0 stay unchanged.
  for (auto [value, stored] : {std::pair{4.2f, 5}, std::pair{7.0f, 7}, std::pair{0.0f, 0}}) {
    slider->SetValue(value);
    EXPECT_EQ(PlayerPrefs::GetInt(battle::Upgradepage::Sensitivityvalue), stored);
    EXPECT_EQ(player::Checkslidervalue::Sensitivityvalue, stored);
  }
}

TEST_F(Sticks, ALevelStartsWithTheStoredSensitivityWhileTheSliderPageIsClosed) {
  PlayerPrefs::SetInt(battle::Upgradepage::Sensitivityvalue, 10);
  // The only slider sits on the pause page, inactive and so never created.
  GameObject* pause = Make("Pauseset", &canvas->transform());
  pause->SetActive(false);
  GameObject* host = Make("Sensitivityslider", &pause->transform());
  host->AddComponent<player::Checkslidervalue>();
  GroundPlayer({0, 0, 0});
  // The slider test stores 2, 5, 7 and 0, so a static value left over from it could not pass for
  // this 10.
  EXPECT_EQ(player::Checkslidervalue::Sensitivityvalue, 10);
}
