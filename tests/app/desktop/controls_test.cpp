/*
 * Checks that keyboard and mouse input turns into the touches and button presses of a touch-screen
 * game. Key and mouse events are only reported to the controls; their update then feeds the input
 * system, and the engine step that follows lets the game see the result. Tests therefore work
 * frame by frame, watching each finger begin, move, hold and end. On-screen controls are built by
 * name at known positions, so the expected touch points can be written as numbers.
 */
#include "desktop/controls.h"

#include <gtest/gtest.h>

#include "battle/upgradepage.h"
#include "platform/core/log.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"

namespace {

using namespace platform;
using desktop::Controls;
using testing_support::TestWorld;

class DesktopControls : public TestWorld {
 protected:
  void SetUp() override {
    ViewSize::Reset();
    Make("EventSystem")->AddComponent<EventSystem>();
    canvas = Make("Canvas")->AddComponent<Canvas>();
  }

  Image* MakeImage(const std::string& name, Vector2 at, Vector2 size) {
    GameObject* go = Make(name, canvas->transform());
    auto* image = go->AddComponent<Image>();
    image->rectTransform()->SetSizeDelta(size);
    go->transform().SetPosition({at.x, at.y, 0});
    return image;
  }
  // The listener keeps a reference to the counter, so the counter must outlive every frame in
  // which the button can be clicked.
  Button* MakeButton(const std::string& name, Vector2 at, int& clicks) {
    auto* button = MakeImage(name, at, {120, 60})->gameObject()->AddComponent<Button>();
    button->onClick.Add([&clicks] { ++clicks; });
    return button;
  }
  // The one touch of this frame; fails the test when there is not exactly one.
  Touch Only() {
    // A value must be returned, so a fatal assertion cannot be used here; a default touch is
    // handed back and the test goes on after recording the failure.
    EXPECT_EQ(Input::touchCount(), 1);
    return Input::touchCount() > 0 ? Input::GetTouch(0) : Touch{};
  }
  // What the front end does around each engine frame.
  void Frame() {
    // The update comes before the step so that touches made from this frame's keys are seen in the
    // same frame.
    controls.Update(0.02f);
    Step();
  }

  Canvas* canvas = nullptr;
  Controls controls{InputSystem::Get()};
};

TEST_F(DesktopControls, AHeldMoveKeyIsOneFingerOnTheStickPushedItsWayAndReleasingLiftsIt) {
  MakeImage("Joystick", {200, 150}, {200, 200});
  const struct {
    KeyCode key;
    Vector2 way;
  } cases[] = {{KeyCode::kW, {0, 1}},         {KeyCode::kS, {0, -1}},
               {KeyCode::kA, {-1, 0}},        {KeyCode::kD, {1, 0}},
               {KeyCode::kUpArrow, {0, 1}},   {KeyCode::kLeftArrow, {-1, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    controls.KeyDown(c.key);
    Frame();
    Touch t = Only();
    EXPECT_EQ(t.fingerId, desktop::kStickFinger);
    // The finger lands on the centre of the stick first and is pushed only in the next frame, so
    // the stick sees a press followed by a drag.
    EXPECT_EQ(t.phase, TouchPhase::kBegan);
    EXPECT_FLOAT_EQ(t.position.x, 200.0f);
    EXPECT_FLOAT_EQ(t.position.y, 150.0f);
    EXPECT_FALSE(Input::GetKey(c.key)) << "the stick carries the key, not the key axes";
    Frame();
    t = Only();
    EXPECT_EQ(t.phase, TouchPhase::kMoved);
    // The dot product measures the push along the expected direction in pixels. For A, a finger at
    // x 140 gives (-60) * (-1) = 60, which passes; a push the wrong way comes out negative.
    EXPECT_GT(glm::dot(t.position - Vector2(200, 150), c.way), 50.0f);
    Frame();
    EXPECT_EQ(Only().phase, TouchPhase::kStationary) << "held still while the key stays down";
    controls.KeyUp(c.key);
    Frame();
    EXPECT_EQ(Only().phase, TouchPhase::kEnded);
    // An ended touch is still reported for one frame, so the count drops to zero only in the next
    // one.
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
  }
}

TEST_F(DesktopControls, TwoMoveKeysShareOneFingerAndWithoutAStickTheKeysReachTheGame) {
  GameObject* stick = MakeImage("Joystick", {200, 150}, {200, 200})->gameObject();
  controls.KeyDown(KeyCode::kW);
  controls.KeyDown(KeyCode::kD);
  Frame();
  Frame();
  // After the press frame and the push frame, W and D together put the single finger up and to the
  // right of the centre.
  const Touch t = Only();
  EXPECT_GT(t.position.x, 200.0f);
  EXPECT_GT(t.position.y, 150.0f);
  controls.KeyUp(KeyCode::kW);
  Frame();
  EXPECT_NE(Only().phase, TouchPhase::kEnded) << "D still holds the finger";
  controls.KeyUp(KeyCode::kD);
  Frame();
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);

  // With no active stick there is nothing to put a finger on, so the key must reach the game as an
  // ordinary key.
  stick->SetActive(false);
  controls.KeyDown(KeyCode::kW);
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_TRUE(Input::GetKey(KeyCode::kW));
  controls.KeyUp(KeyCode::kW);
  Frame();
  EXPECT_FALSE(Input::GetKey(KeyCode::kW));
}

TEST_F(DesktopControls, WhenTheStickChangesTheHeldKeyMovesItsFingerToTheNewOneAFrameLater) {
  GameObject* air = MakeImage("Flyjoystick", {200, 150}, {200, 200})->gameObject();
  GameObject* ground = MakeImage("Joystick", {300, 200}, {200, 200})->gameObject();
  ground->SetActive(false);
  log::Capture log;
  controls.KeyDown(KeyCode::kW);
  Frame();
  Frame();
  EXPECT_EQ(Only().phase, TouchPhase::kMoved);
  // The player lands: the flight stick goes, the ground stick comes, in one frame.
  air->SetActive(false);
  ground->SetActive(true);
  // One finger cannot lift and land in the same frame. This frame ends the touch on the old stick,
  // and the next begins it at x 300 on the new one.
  Frame();
  EXPECT_EQ(Only().phase, TouchPhase::kEnded);
  Frame();
  const Touch again = Only();
  EXPECT_EQ(again.phase, TouchPhase::kBegan);
  EXPECT_FLOAT_EQ(again.position.x, 300.0f);
  EXPECT_FALSE(log.Contains(log::Level::kError, "already down")) << "never pressed twice";
  controls.KeyUp(KeyCode::kW);
  // No frame runs between release and press, so the finger is still down when the key returns.
  // Pressing it again without lifting would log the "already down" error.
  controls.KeyDown(KeyCode::kW);  // a quick release and press before one frame
  Frame();
  Frame();
  EXPECT_FALSE(log.Contains(log::Level::kError, "already down"));
}

TEST_F(DesktopControls, AMouseClickOrABoundKeyPressesItsButtonOnce) {
  int playClicks = 0, jumpClicks = 0, crouchClicks = 0;
  MakeButton("Play", {640, 400}, playClicks);
  MakeButton("Jumpbutton", {1100, 200}, jumpClicks);
  MakeButton("Crouchbutton", {1100, 300}, crouchClicks);
  Step();
  controls.MouseButton(0, true, {640, 400});
  Frame();
  controls.MouseButton(0, false, {640, 400});
  Frame();
  // One more frame than the click needs, so a repeated click would have time to show in the count.
  Frame();
  EXPECT_EQ(playClicks, 1);

  const struct {
    KeyCode key;
    int* clicks;
  } keys[] = {{KeyCode::kSpace, &jumpClicks}, {KeyCode::kC, &crouchClicks}};
  for (const auto& k : keys) {
    controls.KeyDown(k.key);
    Frame();
    controls.KeyUp(k.key);
    Frame();
    Frame();
    EXPECT_EQ(*k.clicks, 1) << static_cast<int>(k.key);
  }
  // The bound keys must have pressed their own buttons and not the one the mouse clicked last.
  EXPECT_EQ(playClicks, 1);
}

TEST_F(DesktopControls, TheRightButtonLooksWithAFingerOnOpenScreenThatFollowsTheMouse) {
  MakeImage("Joystick", {200, 150}, {200, 200});
  controls.MouseButton(1, true, {640, 360});
  Frame();
  const Touch down = Only();
  EXPECT_EQ(down.fingerId, desktop::kLookFinger);
  // A look finger that landed on a control would drag or press it, so its starting point has to
  // hit nothing.
  EXPECT_TRUE(EventSystem::RaycastAll(down.position).empty()) << "not on a control";
  controls.MouseMove({650, 355}, {10, -5});
  Frame();
  const Touch moved = Only();
  EXPECT_FLOAT_EQ(moved.deltaPosition.x, 10.0f);
  EXPECT_FLOAT_EQ(moved.deltaPosition.y, -5.0f);
  controls.MouseButton(1, false, {650, 355});
  Frame();
  EXPECT_EQ(Only().phase, TouchPhase::kEnded);
}

TEST_F(DesktopControls, MouseLookTurnsWithoutAButtonAndTheLeftButtonFires) {
  int fireClicks = 0;
  Button* fire = MakeButton("Shootbutton", {1100, 150}, fireClicks);
  controls.KeyDown(KeyCode::kTab);
  EXPECT_TRUE(controls.mouseLook());
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, desktop::kLookFinger);
  controls.KeyUp(KeyCode::kTab);
  // The mouse is far from the fire button at (1100, 150), so the press must come from mouse look
  // and not from what lies under the pointer.
  controls.MouseButton(0, true, {640, 360});
  Frame();
  EXPECT_TRUE(fire->isPressed());
  controls.MouseButton(0, false, {640, 360});
  Frame();
  EXPECT_FALSE(fire->isPressed());
}

TEST_F(DesktopControls, ADigitStepsTheUpgradePageToThatGunAndStopsAtTheEndOfTheList) {
  // This index is static and outlives the test, so it is set to 0 both before and after.
  int& index = battle::Upgradepage::Gunindexvalue;
  index = 0;
  constexpr int kGuns = 4;
  int clicks = 0;
  // The listener is added beside the counting one and stands in for the page: it moves one gun per
  // click and stops at the last.
  MakeButton("Gunnextbutton", {1200, 360}, clicks)->onClick.Add([&] {
    if (index < kGuns - 1) ++index;
  });
  MakeButton("Gunprevbutton", {80, 360}, clicks)->onClick.Add([&] {
    if (index > 0) --index;
  });
  // Each row starts where the previous one ended: 0 to 2 by two next clicks, 2 to 0 by two
  // previous clicks, 0 to 3 where the list of four ends, then 3 to 1 by two previous clicks.
  const struct {
    KeyCode key;
    int gun;  // index the page ends on
  } cases[] = {{KeyCode::kAlpha3, 2}, {KeyCode::kKeypad1, 0}, {KeyCode::kAlpha9, kGuns - 1},
               {KeyCode::kAlpha2, 1}};
  for (const auto& c : cases) {
    controls.KeyDown(c.key);
    controls.KeyUp(c.key);
    // The key is already up again, so the remaining clicks must run on by themselves. Thirty
    // frames leave room for them and for a ninth gun that does not exist to be given up.
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(index, c.gun) << static_cast<int>(c.key);
    EXPECT_EQ(Input::touchCount(), 0) << "no finger left on the page";
  }
  index = 0;
}

}  // namespace
