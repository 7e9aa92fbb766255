/*
 * Plays the interface effects frame by frame in a test world and compares position, scale,
 * visibility or colour with values worked out beforehand. Enabling an object starts its effect, so
 * most tests add the component while the object is off, set its fields and then switch it on. A
 * step is 0.02 s, which turns times into frame counts: half a second is 25 steps. One table takes
 * the tweens through start, delay, 40 % of the pass and end; the tests after it cover
 * interruption, blinking, spinning, fading, error lines and page slides.
 */
#include "menus/ui_anim.h"

#include <functional>
#include <string>

#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/render/render_state.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "support/test_world.h"

using namespace platform;
using namespace menus;
using testing_support::TestWorld;

namespace {

class UiAnimTest : public TestWorld {};

// An interface element (it has a layout rectangle) at `local` under `parent`.
GameObject* Element(const std::string& name, Vector3 local, Transform* parent = nullptr) {
  GameObject* o = CreateGameObject(name, parent);
  // Called for its effect; the returned rectangle is not used. An object that has one slides in
  // its parent's local space, where a plain prop slides in world metres.
  RectTransform::Of(o);
  o->transform().SetLocalPosition(local);
  return o;
}

// Adds C to an object switched off, so the fields can be set before the first enabling.
template <class C>
C* AddOff(GameObject* o) {
  o->SetActive(false);
  return o->AddComponent<C>();
}

float LocalX(GameObject* o) { return o->transform().localPosition().x; }
float LocalY(GameObject* o) { return o->transform().localPosition().y; }
float WorldY(GameObject* o) { return o->transform().position().y; }
float ScaleX(GameObject* o) { return o->transform().localScale().x; }
float ScaleY(GameObject* o) { return o->transform().localScale().y; }

// Eased fraction 40 % into a pass.
constexpr float kSpringAt40 = 0.932376f;
constexpr float kLinearAt40 = 0.4f;
// Ease-out-back with the usual constant 1.70158: 1 - 2.70158 * 0.216 + 1.70158 * 0.36 = 1.029028.
// It is above 1 because the curve runs past its end before it settles there.
constexpr float kOutBackAt40 = 1.029028f;

struct TweenCase {
  const char* what;
  std::function<GameObject*()> build;  // the object with its component, switched on
  float (*probe)(GameObject*);
  float start, end;
  // Frames before the pass begins; a delayed call runs on the first frame at or after its
  // time (a zero delay: the next frame), and the pass it starts advances from the frame after.
  int waitFrames;
  int passFrames;  // frames of one pass
  float easedAt40;
  bool pingPong;
};

}  // namespace

TEST_F(UiAnimTest, EachEffectHandsItsKeysAndValuesToTheTweens) {
  const TweenCase cases[] = {
      {"a prop under a raised, scaled parent slides down in world metres",
       [] {
         GameObject* stand = CreateGameObject("Stand");
         stand->transform().SetLocalPosition({0, 5, 0});
         stand->transform().SetLocalScale(Vector3(2.0f));
         GameObject* prop = CreateGameObject("Prop", &stand->transform());
         // In the world the prop rests at 5 + 2 * 2 = 9 and starts 1000 above that, at 1009. Were
         // the 1000 added in the parent's scaled space, the start would be 2009.
         prop->transform().SetLocalPosition({0, 2, 0});
         AddOff<MoveTweenAnim>(prop);
         prop->SetActive(true);
         return prop;
       },
       WorldY, 1009.0f, 9.0f, 0, 25, kSpringAt40, false},
      {"Left on an element at x = 200 under a parent at the origin",
       [] {
         GameObject* e = Element("Panel", {200, 0, 0});
         AddOff<MoveTweenAnim>(e)->_moveMode = MoveTweenAnim::Left;
         e->SetActive(true);
         return e;
       },
       LocalX, -800.0f, 200.0f, 0, 25, kSpringAt40, false},
      {"Right on an element under a parent at the view centre comes from the full distance",
       [] {
         // The parent's own 640 must not be taken off the distance: the panel starts at 200 + 1000
         // = 1200 in local space.
         GameObject* canvas = Element("Canvas", {640, 360, 0});
         GameObject* e = Element("Panel", {200, 50, 0}, &canvas->transform());
         AddOff<MoveTweenAnim>(e)->_moveMode = MoveTweenAnim::Right;
         e->SetActive(true);
         return e;
       },
       LocalX, 1200.0f, 200.0f, 0, 25, kSpringAt40, false},
      {"Down with its own time, delay, distance and curve",
       [] {
         GameObject* e = Element("Panel", {0, 100, 0});
         auto* anim = AddOff<MoveTweenAnim>(e);
         anim->_moveMode = MoveTweenAnim::Down;
         // 1 s is 50 frames and the 0.2 s delay is 10. The slide starts from 100 - 300 = -200, and
         // at 40 % the linear curve has it at -200 + 300 * 0.4 = -80.
         anim->moveTime = 1.0f;
         anim->moveDelay = 0.2f;
         anim->defaultValue = 300.0f;
         anim->tweenType = EaseType::kLinear;
         e->SetActive(true);
         return e;
       },
       LocalY, -200.0f, 100.0f, 10, 50, kLinearAt40, false},
      {"ScaleTweenAnim grows from nothing to its default scale",
       [] {
         GameObject* e = Element("Popup", {});
         e->transform().SetLocalScale(Vector3(5.0f));
         AddOff<ScaleTweenAnim>(e)->DefaultScaleValue = Vector3(2.0f);
         e->SetActive(true);
         return e;
       },
       ScaleX, 0.0f, 2.0f, 0, 25, kSpringAt40, false},
      {"ScaleTweenAnim with its own time, delay and curve",
       [] {
         GameObject* e = Element("Popup", {});
         auto* anim = AddOff<ScaleTweenAnim>(e);
         anim->AnimTime = 1.0f;
         anim->AnimDelay = 0.4f;
         anim->tweenType = EaseType::kEaseOutBack;
         e->SetActive(true);
         return e;
       },
       ScaleY, 0.0f, 1.0f, 20, 50, kOutBackAt40, false},
      {"LoopScaleTweenAnim pulses from 1 to 1.1 and back, starting on the next frame",
       [] {
         GameObject* e = Element("PlayButton", {});
         e->transform().SetLocalScale(Vector3(3.0f));
         AddOff<LoopScaleTweenAnim>(e);
         e->SetActive(true);
         return e;
       },
       ScaleX, 1.0f, 1.1f, 1, 25, kLinearAt40, true},
      {"LoopScaleTweenAnim with its own sizes, time and delay",
       [] {
         GameObject* e = Element("PlayButton", {});
         auto* anim = AddOff<LoopScaleTweenAnim>(e);
         anim->_xx = 1.3f;
         anim->_yy = 0.8f;
         anim->_time = 0.2f;
         anim->_delay = 0.3f;
         e->SetActive(true);
         return e;
       },
       ScaleY, 1.0f, 0.8f, 15, 10, kLinearAt40, true},
      {"Buttonanim pops in to its first scale after a second, overshooting",
       [] {
         GameObject* e = Element("Button", {});
         // Unlike ScaleTweenAnim, this effect takes the object's own scale as its end. At 40 % it
         // stands at 2 * 1.029 = 2.058, already past it.
         e->transform().SetLocalScale({2, 2, 1});
         AddOff<Buttonanim>(e);
         e->SetActive(true);
         return e;
       },
       ScaleX, 0.0f, 2.0f, 50, 25, kOutBackAt40, false},
  };
  for (const TweenCase& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* o = c.build();
    // Grows with the distance travelled, since an error in the eased fraction is multiplied by it:
    // 1 for a slide of 1000, 0.002 for a scale from 0 to 2, and 0.001 at the least.
    const float tolerance = 1e-3f * std::max(1.0f, std::abs(c.end - c.start));
    // No frame has run since the object was switched on. An effect that set its start only on the
    // first frame would leave the element at its resting place until then.
    EXPECT_NEAR(c.probe(o), c.start, 1e-4f) << "at its start at once";
    Step(c.waitFrames);
    EXPECT_NEAR(c.probe(o), c.start, 1e-4f) << "still waiting";
    const int at40 = c.passFrames * 2 / 5;
    Step(at40);
    EXPECT_NEAR(c.probe(o), c.start + (c.end - c.start) * c.easedAt40, tolerance);
    Step(c.passFrames - at40);
    EXPECT_NEAR(c.probe(o), c.end, 1e-4f) << "at the end of the pass";
    // A second pass tells the kinds apart: a ping-pong returns to its start with its one tween
    // still running, while a single pass stays put and its tween is gone.
    Step(c.passFrames);
    if (c.pingPong) {
      EXPECT_NEAR(c.probe(o), c.start, 1e-4f) << "back after a second pass";
      EXPECT_EQ(Tween::Count(o), 1);
    } else {
      EXPECT_EQ(c.probe(o), c.end) << "stays at its end";
      EXPECT_EQ(Tween::Count(o), 0);
    }
    // The root goes, as some rows put the object under a parent. Destruction waits for the frame's
    // end, hence the step.
    Destroy(o->transform().root()->gameObject());
    Step();
  }
}

TEST_F(UiAnimTest, AnElementSwitchedOffHalfWaySlidesInAgainFromItsRestingPlace) {
  for (float rest : {0.0f, 200.0f}) {  // the origin is a resting place like any other
    SCOPED_TRACE(rest);
    GameObject* e = Element("Panel", {rest, 0, 0});
    auto* anim = AddOff<MoveTweenAnim>(e);
    anim->_moveMode = MoveTweenAnim::Left;
    e->SetActive(true);
    Step(3);
    ASSERT_GT(LocalX(e), rest - 900.0f) << "on its way";
    ASSERT_LT(LocalX(e), rest - 100.0f) << "on its way";
    e->SetActive(false);
    e->SetActive(true);
    // The place where the slide broke off must not be taken for the resting place, or the next
    // slide would end there.
    EXPECT_EQ(LocalX(e), rest - 1000.0f) << "from the full distance again";
    Step(25);
    EXPECT_EQ(LocalX(e), rest);
    EXPECT_EQ(anim->_InitialPosition, Vector3(rest, 0, 0));
    Destroy(e);
    Step();
  }
}

TEST_F(UiAnimTest, AScaleTweenAnimMarkedOncePlaysItsPopInOnlyAtTheFirstEnabling) {
  struct Case {
    bool once;
    float scaleAtSecondEnabling;
    int animcount;
  };
  // Marked once, the second enabling shows the full scale of 2 straight away and the count stays
  // at 1; unmarked, it starts from 0 again and the count reaches 2.
  for (const Case& c : {Case{true, 2.0f, 1}, Case{false, 0.0f, 2}}) {
    SCOPED_TRACE(c.once);
    GameObject* e = Element("Popup", {});
    auto* anim = AddOff<ScaleTweenAnim>(e);
    anim->DefaultScaleValue = Vector3(2.0f);
    anim->IsAnimOncePerSceneActive = c.once;
    e->SetActive(true);
    EXPECT_EQ(ScaleX(e), 0.0f);
    Step(30);
    e->SetActive(false);
    e->SetActive(true);
    EXPECT_EQ(ScaleX(e), c.scaleAtSecondEnabling);
    EXPECT_EQ(anim->Animcount, c.animcount);
    Step(30);
    EXPECT_EQ(e->transform().localScale(), Vector3(2.0f));
    Destroy(e);
    Step();
  }
}

TEST_F(UiAnimTest, AButtonSwitchedOffMidPopReturnsToItsFullSizeAndPopsToItAgain) {
  GameObject* e = Element("Button", {});
  e->transform().SetLocalScale({2, 2, 1});
  AddOff<Buttonanim>(e)->delayvalue = 0.2f;
  e->SetActive(true);
  Step(10 + 3);
  ASSERT_GT(ScaleX(e), 0.1f) << "on its way";
  ASSERT_LT(ScaleX(e), 1.9f) << "on its way";
  e->SetActive(false);
  // Switching off puts the scale back. As the effect takes the object's scale for its end, one
  // caught half way would otherwise become the size of the next pop.
  EXPECT_EQ(e->transform().localScale(), Vector3(2, 2, 1));
  EXPECT_EQ(Tween::Count(e), 0);
  e->SetActive(true);
  EXPECT_EQ(e->transform().localScale(), Vector3(0, 0, 1));
  Step(10 + 25);
  EXPECT_EQ(e->transform().localScale(), Vector3(2, 2, 1));
}

TEST_F(UiAnimTest, ALoopScaleSwitchedOnAgainWaitsItsFullDelayAnew) {
  GameObject* e = Element("PlayButton", {});
  AddOff<LoopScaleTweenAnim>(e)->_delay = 0.5f;
  e->SetActive(true);
  Step(20);
  e->SetActive(false);
  e->SetActive(true);
  Step(25);  // 0.9 s after the first enabling: the call due then was cancelled
  EXPECT_EQ(e->transform().localScale(), Vector3(1.0f));
  Step(5);  // the pass started on the 25th frame after the second enabling
  // 5 of 25 frames: 1 + 0.1 * 5 / 25 = 1.02.
  EXPECT_NEAR(ScaleX(e), 1.02f, 1e-4f);
}

TEST_F(UiAnimTest, BlinkingTextAtSixtyFramesASecondIsOffThirtyFramesAndOnThirty) {
  GameObject* e = Element("TapToStart", {});
  auto* text = e->AddComponent<Text>();
  text->SetEnabled(false);
  e->AddComponent<BlinkingText>();
  for (int second = 0; second < 3; ++second) {
    SCOPED_TRACE(second);
    int on = 0, off = 0;
    for (int frame = 0; frame < 60; ++frame) {
      // At 60 frames a second the half second is exactly 30 frames; at the usual 0.02 s it would
      // be 25. Three rounds in a row catch an error that builds up from one blink to the next.
      engine.RunFrames(1, 1.0f / 60.0f);
      (text->enabled() ? on : off) += 1;
    }
    EXPECT_EQ(off, 30);
    EXPECT_EQ(on, 30);
  }
}

TEST_F(UiAnimTest, RotateobjectSpinsAboutItsForwardAxisEitherWay) {
  struct Case {
    bool direction;
    Vector3 upAfterOneSecond;
  };
  // A positive turn about forward carries up from +y to -x. At 90 degrees a second, one second
  // gives a quarter turn, and direction true reverses it through a modifier of -1.
  for (const Case& c : {Case{false, {-1, 0, 0}}, Case{true, {1, 0, 0}}}) {
    SCOPED_TRACE(c.direction);
    GameObject* o = Make("Wheel");
    auto* spin = AddOff<Rotateobject>(o);
    spin->speed = 90.0f;
    spin->direction = c.direction;
    o->SetActive(true);
    EXPECT_EQ(spin->directionmodifier, c.direction ? -1.0f : 1.0f);
    Step(50);
    const Vector3 up = o->transform().up();
    EXPECT_NEAR(up.x, c.upAfterOneSecond.x, 1e-4f);
    EXPECT_NEAR(up.y, c.upAfterOneSecond.y, 1e-4f);
    EXPECT_NEAR(o->transform().forward().z, 1.0f, 1e-6f);
    Destroy(o);
    Step();
  }
}

TEST_F(UiAnimTest, FadeAwayFadesItsOwnMaterialATenthASecondAndIsGoneTenSecondsOn) {
  auto shared = std::make_shared<Material>();
  GameObject* debris = Make("Debris");
  debris->AddComponent<MeshRenderer>()->SetSharedMaterial(shared);
  auto* other = Make("Crate")->AddComponent<MeshRenderer>();
  other->SetSharedMaterial(shared);
  auto* fade = debris->AddComponent<FadeAway>();
  Ref<GameObject> alive(debris);
  Step(250);
  ASSERT_TRUE(fade->mat);
  // 250 frames are 5 s, and at a tenth a second that leaves 1 - 0.5 = 0.5. The fading happens on
  // the object's own copy, so the crate keeps its 1.
  EXPECT_NEAR(fade->mat->color.a, 0.5f, 1e-4f);
  EXPECT_EQ(other->material().color.a, 1.0f) << "the material's other users keep theirs";
  Step(250);
  EXPECT_TRUE(alive);
  Step();
  EXPECT_FALSE(alive);
}

TEST_F(UiAnimTest, AnEffectMissingWhatItAnimatesNamesTheObjectAndWhatItLacks) {
  log::Capture capture;
  Make("Label")->AddComponent<BlinkingText>();
  Make("Rock")->AddComponent<FadeAway>();
  Step(60);
  EXPECT_TRUE(
      capture.Contains(log::Level::kError, "BlinkingText on 'Label': the object has no Text"));
  EXPECT_TRUE(
      capture.Contains(log::Level::kError, "FadeAway on 'Rock': the object has no MeshRenderer"));
}

namespace {

// A page shown and hidden within one frame plays the call made last, and a page switched off
// mid-slide is back at rest.
TEST_F(UiAnimTest, APageSlidePlaysTheLaterOfTwoTriggersAndRestsWhenSwitchedOff) {
  GameObject* page = Element("Page", {200, 0, 0});
  RectTransform::Of(page)->SetSize({1000, 500});
  auto* anim = page->AddComponent<Animator>();
  page->AddComponent<PageSlide>();
  Step();
  struct Case {
    const char* first;
    const char* last;
    float sign;  // +1 comes from the right, -1 leaves to the left
  };
  for (const Case c : {Case{"Setout", "Setin", 1.0f}, Case{"Setin", "Setout", -1.0f}}) {
    SCOPED_TRACE(c.last);
    anim->SetTrigger(c.first);
    anim->SetTrigger(c.last);
    Step(3);
    // The sign folds both directions into one check: Setin is on its way from the right of 200 and
    // Setout to the left of it, and either gives a positive distance.
    const float off = (LocalX(page) - 200.0f) * c.sign;
    EXPECT_GT(off, 0.0f);
    EXPECT_LT(off, 1000.0f);
    page->SetActive(false);
    EXPECT_FLOAT_EQ(LocalX(page), 200.0f);
    page->SetActive(true);
    // Enabled again, the page must play neither the slide it was in nor the trigger set first; 20
    // frames give either time to show.
    Step(20);
    EXPECT_FLOAT_EQ(LocalX(page), 200.0f) << "nothing pending: it stays at rest";
  }
}

}  // namespace
