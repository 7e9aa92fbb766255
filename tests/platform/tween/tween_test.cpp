/*
 * Starts tweens on objects in a test world, lets a counted number of frames pass and reads the
 * objects back. Step and RunFor drive the clock, and the expected numbers rest on a frame of 0.02
 * s, so 25 steps make half a second. A tween started between frames gets its first share of time
 * in the next step. Completion callbacks and Tween::Count show when a tween has ended. The easing
 * curves are checked directly at the end, without a world.
 */
#include "platform/tween/tween.h"

#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "support/test_world.h"

using namespace platform;
using testing_support::TestWorld;

namespace {
class TweenTest : public TestWorld {
 protected:
  // The error test expects this name in a log message, so renaming the object breaks it.
  GameObject* panel = Make("PopUp");
};
}  // namespace

TEST_F(TweenTest, AMoveFromStartsAtTheFromValueAndEndsExactlyWhereTheObjectStood) {
  panel->transform().SetLocalPosition({0, -20, 0});
  bool done = false;
  Tween::MoveFrom(panel, TweenArgs()
                             .Set("y", 1000)
                             .Set("time", 0.4f)
                             .Set("islocal", true)
                             .Set("easetype", "spring")
                             .Set("oncomplete", [&] { done = true; }));
  EXPECT_EQ(panel->transform().localPosition(), Vector3(0, 1000, 0)) << "placed at once";
  // 0.2 s of the 0.4 s have passed, so the move is under way but not complete.
  Step(10);
  EXPECT_LT(panel->transform().localPosition().y, 1000.0f);
  EXPECT_FALSE(done);
  // 21 frames make 0.42 s, just past the end. The comparison that follows is exact, because the
  // last frame must land on the end value whatever the spring curve returns.
  Step(11);
  EXPECT_EQ(panel->transform().localPosition(), Vector3(0, -20, 0));
  EXPECT_TRUE(done);
  EXPECT_EQ(Tween::Count(panel), 0);
}

TEST_F(TweenTest, ADelayedScaleFromShowsItsStartAtOnceAndWaitsBeforeGrowing) {
  Tween::ScaleFrom(panel, TweenArgs()
                              .Set("x", 0)
                              .Set("y", 0)
                              .Set("time", 0.5f)
                              .Set("delay", 1.5f)
                              .Set("easetype", EaseType::kEaseOutBack));
  // No z was given, so that axis keeps its own scale of 1.
  EXPECT_EQ(panel->transform().localScale(), Vector3(0, 0, 1));
  RunFor(1.5f);
  EXPECT_EQ(panel->transform().localScale(), Vector3(0, 0, 1));
  // Just over half of the 0.5 s growth, where this curve is already above its end value.
  RunFor(0.26f);
  EXPECT_GT(panel->transform().localScale().x, 1.0f) << "easeOutBack overshoots on its way";
  RunFor(0.26f);
  EXPECT_EQ(panel->transform().localScale(), Vector3(1, 1, 1));
}

TEST_F(TweenTest, APingPongScaleSwingsBetweenOneAndItsTargetEveryPass) {
  Tween::ScaleTo(panel, TweenArgs()
                            .Set("x", 1.1f)
                            .Set("y", 1.1f)
                            .Set("time", 0.5f)
                            .Set("easetype", "linear")
                            .Set("looptype", "pingPong"));
  Step(25);  // started before the first frame: 0.5 s
  EXPECT_NEAR(panel->transform().localScale().x, 1.1f, 1e-5f);
  Step(25);
  EXPECT_NEAR(panel->transform().localScale().x, 1.0f, 1e-5f);
  // 0.24 s into the third pass, which runs upwards again: 1 + 0.1 x 0.24 / 0.5 = 1.048.
  Step(12);
  EXPECT_NEAR(panel->transform().localScale().x, 1.048f, 1e-4f);
  EXPECT_EQ(panel->transform().localScale().z, 1.0f);
  Tween::Stop(panel);
  Step(10);
  EXPECT_NEAR(panel->transform().localScale().x, 1.048f, 1e-4f) << "stopped where it was";
}

TEST_F(TweenTest, TweensStandStillAtTimeScaleZeroUnlessTheyIgnoreIt) {
  GameObject* other = Make("CloseBtn");
  Tween::MoveTo(panel, TweenArgs().Set("x", 10).Set("time", 1).Set("easetype", "linear"));
  Tween::MoveTo(other, TweenArgs()
                           .Set("x", 10)
                           .Set("time", 1)
                           .Set("easetype", "linear")
                           .Set("ignoretimescale", true));
  // Both objects move 10 units in one second, so 5 frames bring each to x = 1. The 25 frames at
  // time scale zero then add 5 units to the one that ignores the scale.
  Step(5);
  Time::SetTimeScale(0.0f);
  Step(25);
  EXPECT_NEAR(panel->transform().position().x, 1.0f, 1e-4f);
  EXPECT_NEAR(other->transform().position().x, 6.0f, 1e-4f);
  Time::SetTimeScale(1.0f);
}

TEST_F(TweenTest, DestroyingTheObjectEndsItsTweensAndANewTweenReplacesOneOfItsKind) {
  GameObject* other = Make("CloseBtn");
  int panelDone = 0, otherDone = 0;
  Tween::MoveTo(panel, TweenArgs().Set("x", 10));
  // Takes the place of the move just started; together with the scale tween that leaves two on the
  // panel.
  Tween::MoveTo(panel, TweenArgs().Set("x", -10).Set("time", 0.1f));
  Tween::ScaleTo(panel, TweenArgs()
                            .Set("scale", Vector3(2, 2, 2))
                            .Set("oncomplete", [&] { ++panelDone; }));
  Tween::MoveTo(other, TweenArgs()
                           .Set("x", 5)
                           .Set("time", 1)
                           .Set("easetype", "linear")
                           .Set("oncomplete", [&] { ++otherDone; }));
  EXPECT_EQ(Tween::Count(panel), 2);
  Step(10);
  EXPECT_EQ(panel->transform().position().x, -10.0f);
  // A Ref tests false once its component is destroyed, so these handles can be checked after the
  // panel is gone, where raw pointers would dangle.
  std::vector<Ref<TweenRunner>> panelRunners;
  for (TweenRunner* r : panel->GetComponents<TweenRunner>()) panelRunners.emplace_back(r);
  ASSERT_EQ(panelRunners.size(), 1u) << "only the scale tween is left on the panel";
  Destroy(panel);
  Step();
  EXPECT_FALSE(panelRunners[0]) << "the scale tween's runner died with its object";
  Step();
  // 10 + 1 + 1 frames at 5 units per second: 12 x 0.02 x 5 = 1.2.
  EXPECT_NEAR(other->transform().position().x, 1.2f, 1e-4f) << "12 of 50 frames, undelayed";
  Step(60);  // well past the end of both tweens
  EXPECT_EQ(panelDone, 0) << "no completion for a tween whose object is gone";
  EXPECT_EQ(other->transform().position().x, 5.0f);
  EXPECT_EQ(otherDone, 1);
  EXPECT_EQ(Tween::Count(other), 0);
}

TEST_F(TweenTest, AFadeBringsALabelToFullOpacityOverItsTime) {
  // The text sits on a child of the panel while the fade is started on the panel itself, so the
  // fade has to reach down the hierarchy.
  auto* label = Make("Label", &panel->transform())->AddComponent<Text>();
  label->SetAlpha(0.0f);
  Tween::FadeTo(panel, TweenArgs().Set("alpha", 1).Set("time", 2).Set("easetype", "linear"));
  RunFor(1.0f);
  EXPECT_NEAR(label->color().a, 0.5f, 1e-4f);
  RunFor(1.0f);
  EXPECT_EQ(label->color().a, 1.0f);
}

TEST_F(TweenTest, ValuesOfTheWrongKindAndUnknownCurvesAreReported) {
  log::Capture capture;
  // Two faults in one call: the text given for x and the unknown curve name are reported
  // separately.
  Tween::MoveTo(panel, TweenArgs().Set("x", "far").Set("easetype", "wobbly").Set("time", 0.1f));
  Tween::FadeTo(panel, TweenArgs().Set("alpha", 0));
  Tween::MoveTo(nullptr, TweenArgs());
  EXPECT_TRUE(capture.Contains(log::Level::kError, "value of \"x\" has the wrong kind"));
  EXPECT_TRUE(capture.Contains(log::Level::kError, "no easing curve named \"wobbly\""));
  EXPECT_TRUE(capture.Contains(log::Level::kError, "'PopUp' has no image or text to paint"));
  EXPECT_TRUE(capture.Contains(log::Level::kError, "no object given"));
  // Longer than the 0.1 s asked for, so a move that wrongly used the bad x would show by now.
  Step(10);
  EXPECT_EQ(panel->transform().position(), Vector3(0.0f));
}

TEST(Easing, EveryCurveRunsFromItsStartToItsEnd) {
  // Relies on the enumerators being numbered without gaps from 0 up to kEaseInOutElastic. A curve
  // added after that one is not covered by this loop.
  for (int i = 0; i <= static_cast<int>(EaseType::kEaseInOutElastic); ++i) {
    auto type = static_cast<EaseType>(i);
    // The exponential curves stop 2^-10 of the change short; the runner lands tweens exactly.
    EXPECT_NEAR(Ease(type, 2.0f, 5.0f, 0.0f), 2.0f, 3.0f / 1024) << i;
    EXPECT_NEAR(Ease(type, 2.0f, 5.0f, 1.0f), 5.0f, 3.0f / 1024) << i;
  }
  // The punch curve swings out and returns, so it ends at its start value of 2, not at 5.
  EXPECT_NEAR(Ease(EaseType::kPunch, 2.0f, 5.0f, 1.0f), 2.0f, 1e-6f);
  EaseType t;
  // An all lower case name finds the curve too.
  EXPECT_TRUE(EaseFromName("easeoutback", t));
  EXPECT_EQ(t, EaseType::kEaseOutBack);
}
