/*
 * Feeds scripted touches, keys, pad axes and mouse events into the input system and checks what
 * game code reads through the static Input calls. Events fed between frames become visible only
 * after a Step, so each test feeds, steps and then reads. The tests follow touch phases and key
 * edges from frame to frame, and cover the rules that turn one device into another, such as a
 * touch read as the mouse or the mouse read as a finger.
 */
#include "platform/input/input.h"

#include <vector>

#include "support/test_world.h"

using namespace platform;
using testing_support::TestWorld;

namespace {
class InputTest : public TestWorld {
 protected:
  ScriptedInput input;
};
}  // namespace

TEST_F(InputTest, ATouchGoesThroughItsPhasesAndLeavesTheListAfterItEnds) {
  // Press returns the finger's id, which Move and Release need later. The index given to GetTouch
  // is only a place in the list and can change between frames.
  int a = input.Press({10, 10});
  Step();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::kBegan);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(0.0f));
  EXPECT_EQ(Input::GetTouch(0).fingerId, a);

  int b = input.Press({500, 300});
  input.Move(a, {40, 30});
  Step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::kMoved);
  // The delta is the movement since the previous frame: (40, 30) - (10, 10) = (30, 20).
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(30, 20));
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::kBegan);

  input.Release(a);
  Step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::kEnded);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::kStationary);
  // An ended touch stays listed for the one frame that reports kEnded. This step removes it, and
  // the second finger moves from index 1 to index 0.
  Step();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, b) << "later touches move up when one leaves";
}

TEST_F(InputTest, ATapOrKeyPressFedBetweenTwoFramesIsNotLost) {
  // Both edges arrive before any frame. They are spread over two frames, the press in the first
  // and the release in the second, so code that polls once per frame sees both.
  input.Release(input.Press({5, 5}));
  input.TapKey(KeyCode::kSpace);
  Step();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::kBegan);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::kSpace));
  EXPECT_TRUE(Input::GetButtonDown("Jump"));
  Step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::kEnded);
  EXPECT_FALSE(Input::GetKey(KeyCode::kSpace));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::kSpace));
  Step();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::kSpace));
}

TEST_F(InputTest, KeysAreDownForOneFrameHeldUntilReleasedAndUpForOneFrame) {
  input.KeyDown(KeyCode::kLeftControl);
  Step();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::kLeftControl));
  EXPECT_TRUE(Input::GetButton("Fire1"));
  // The down edge belongs to the first frame alone, while the held state lasts through these three
  // frames until the release is fed.
  Step(3);
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::kLeftControl));
  EXPECT_TRUE(Input::GetKey(KeyCode::kLeftControl));
  input.KeyUp(KeyCode::kLeftControl);
  Step();
  EXPECT_TRUE(Input::GetButtonUp("Fire1"));
  EXPECT_FALSE(Input::GetButton("Fire1"));
}

TEST_F(InputTest, KeyAxesEaseTowardsTheirTargetAndThePadWinsWhenLarger) {
  input.KeyDown(KeyCode::kD);
  Step(5);  // 0.1 s at 3 per second
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.3f, 1e-5f);
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
  // Another 20 frames would add 1.2 to the 0.3 reached so far; the value is capped at exactly 1.
  Step(20);
  EXPECT_EQ(Input::GetAxis("Horizontal"), 1.0f);
  input.KeyUp(KeyCode::kD);
  input.KeyDown(KeyCode::kLeftArrow);
  // One frame moves the axis by 3 * 0.02 = 0.06. Easing down from 1 would give 0.94, so -0.06
  // shows that the old direction was dropped before the new one began.
  Step();
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.06f, 1e-5f) << "reversing snaps through 0";

  // No vertical key is held, so the pad's -0.8 is the larger input and is returned at once,
  // without easing.
  input.SetPadAxes(0.1f, -0.8f);
  Step();
  EXPECT_EQ(Input::GetAxis("Vertical"), -0.8f);
  input.SetPadAxes(0.0f, 0.1f);
  Step();
  EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f) << "inside the pad's dead zone";
}

TEST_F(InputTest, TheFirstTouchStandsInForThePointer) {
  int f = input.Press({100, 50});
  Step();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), Vector3(100, 50, 0));
  input.Move(f, {120, 50});
  Step();
  // The pointer moved 20 units and the axis reads 2, a factor of 0.1 per unit.
  EXPECT_NEAR(Input::GetAxis("Mouse X"), 2.0f, 1e-5f);
  input.Release(f);
  Step();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
}

TEST_F(InputTest, BadFeedsAndUnknownNamesAreLoggedAndReadAsNothing) {
  log::Capture capture;
  input.Move(42, {1, 1});
  input.system().TouchDown(7, {1, 1});
  // The second press of a finger that is already down is logged and adds no touch, so the list
  // holds one entry after the step.
  input.system().TouchDown(7, {2, 2});
  Step();
  EXPECT_TRUE(capture.Contains(log::Level::kError, "finger 42 moved but it is not down"));
  EXPECT_TRUE(capture.Contains(log::Level::kError, "finger 7 put down while it is already down"));
  EXPECT_EQ(Input::touchCount(), 1);

  EXPECT_EQ(Input::GetAxis("Sideways"), 0.0f);
  EXPECT_EQ(Input::GetAxis("Sideways"), 0.0f);
  EXPECT_EQ(capture.Count("no axis named 'Sideways'"), 1u) << "reported once, not every frame";
  EXPECT_FALSE(Input::GetButton("Fire9"));
  // A bad index still returns a touch that can be read; its fingerId of -1 marks it as no real
  // finger.
  EXPECT_EQ(Input::GetTouch(3).fingerId, -1);
  EXPECT_TRUE(capture.Contains(log::Level::kError, "index 3 is outside the touch list"));
}

TEST_F(InputTest, WithMultiTouchOffOnlyTheFirstTouchIsListed) {
  input.Press({1, 1});
  input.Press({2, 2});
  // The switch limits what is listed and does not drop the second finger: it is back in the list
  // one frame after multi-touch is turned on again, without a new press.
  Input::SetMultiTouchEnabled(false);
  Step();
  EXPECT_EQ(Input::touchCount(), 1);
  Input::SetMultiTouchEnabled(true);
  Step();
  EXPECT_EQ(Input::touchCount(), 2);
}

TEST_F(InputTest, ThePointersFirstPositionIsNoMotionAndLaterMovesAre) {
  InputSystem& system = input.system();
  // This position only sets the starting point. Measured from zero, it would read as a jump of 480
  // units, or 48 on the axis.
  system.MouseMove({480, 270});  // the window opened with the pointer over it
  Step();
  EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
  EXPECT_EQ(Input::GetAxis("Mouse Y"), 0.0f);
  system.MouseMove({500, 270});
  Step();
  EXPECT_NEAR(Input::GetAxis("Mouse X"), 2.0f, 1e-5f);
}

TEST_F(InputTest, TheDesktopMouseCanActAsAFinger) {
  InputSystem& system = input.system();
  // With this mode on, button 0 and the pointer position produce a touch with the fixed id
  // kMouseFingerId, which goes through the same phases as a real finger.
  system.SetMouseAsFinger(true);
  system.MouseMove({300, 200});
  system.MouseButtonDown(0);
  Step();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, kMouseFingerId);
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(300, 200));
  system.MouseMove({310, 200});
  Step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::kMoved);
  system.MouseButtonUp(0);
  Step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::kEnded);
}
