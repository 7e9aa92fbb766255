/*
 * Drives the platform's UI through a small test world and checks where elements lie and which of
 * them gets a touch. A fixture builds an event system and a canvas, tests add images to it, and
 * scripted fingers act on those images once Step runs. Small handler components record what
 * arrives, so the checks read their lists after the step. Layout is checked through rectangles and
 * world corners at several view sizes. Hit testing is checked by name and order, and at the end
 * against an independent walk of the object tree after random changes.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/widgets.h"
#include "support/test_world.h"

using namespace platform;
using testing_support::TestWorld;

namespace {

// Records where the finger is in a rectangle's own coordinates on press and drag, as an
// on-screen stick reads it.
class FingerInRect : public Component,
                     public IPointerDownHandler,
                     public IDragHandler,
                     public IPointerUpHandler {
 public:
  // Must be set before the first press arrives, because Record dereferences it without a check.
  RectTransform* rect = nullptr;
  std::vector<Vector2> points;  // one per press or drag whose point could be converted
  int ups = 0;

  void OnPointerDown(PointerEventData& d) override { Record(d); }
  void OnDrag(PointerEventData& d) override { Record(d); }
  void OnPointerUp(PointerEventData&) override { ++ups; }

 private:
  // Converts with the camera the press was made through, for drags too, so one gesture is measured
  // in a single way. A failed conversion adds nothing, so the size of the list also tells how many
  // conversions succeeded.
  void Record(const PointerEventData& d) {
    Vector2 local;
    if (RectTransformUtility::ScreenPointToLocalPointInRectangle(
            *rect, d.position, d.pressEventCamera.get(), local)) {
      points.push_back(local);
    }
  }
};

// Records every event it gets.
class Probe : public Component,
              public IPointerDownHandler,
              public IDragHandler,
              public IPointerUpHandler,
              public IPointerClickHandler {
 public:
  std::vector<std::string> events;
  // Overwritten by each event, so after a whole gesture it holds the position of the last one, be
  // it an up or a click.
  Vector2 lastPosition{0.0f};
  void OnPointerDown(PointerEventData& d) override { Record("down", d); }
  void OnDrag(PointerEventData& d) override { Record("drag", d); }
  void OnPointerUp(PointerEventData& d) override { Record("up", d); }
  void OnPointerClick(PointerEventData& d) override { Record("click", d); }

 private:
  void Record(const char* what, const PointerEventData& d) {
    events.push_back(what);
    lastPosition = d.position;
  }
};

// Base fixture: a new event system and canvas for each test, with fingers scripted through
// `input`. A press, move or release is followed by a Step before its effect is checked.
class Interface : public TestWorld {
 protected:
  void SetUp() override {
    // The view size is shared static state that some tests change, and a test stopped by a failed
    // assertion would not put it back, so each one starts by resetting it.
    ViewSize::Reset();
    Make("EventSystem")->AddComponent<EventSystem>();
    canvas = MakeCanvas("Canvas");
  }

  Canvas* MakeCanvas(const std::string& name) { return Make(name)->AddComponent<Canvas>(); }

  // An image of `size` pixels whose pivot stands at screen point `at`.
  Image* MakeImage(const std::string& name, GameObject* parent, Vector2 at, Vector2 size,
                   Vector2 pivot = {0.5f, 0.5f}) {
    // The image may hang under any object, but `at` is set below as a world position. Positions in
    // these tests are therefore screen pixels, even for an image nested in another.
    GameObject* go = Make(name, &parent->transform());
    auto* image = go->AddComponent<Image>();
    RectTransform* rt = image->rectTransform();
    rt->SetPivot(pivot);
    rt->SetSizeDelta(size);
    go->transform().SetPosition({at.x, at.y, 0});
    return image;
  }

  Canvas* canvas = nullptr;
  ScriptedInput input;
};

// Background 200 x 200 with its bottom-right corner (the pivot) at (300, 100): it spans
// x 100..300 and y 100..300, so its centre is (200, 200).
class Stick : public Interface {
 protected:
  void SetUp() override {
    // The base set-up comes first because the background is made under the canvas it creates.
    Interface::SetUp();
    background = MakeImage("Joystickbg", canvas->gameObject(), {300, 100}, {200, 200}, {1, 0});
    finger = background->gameObject()->AddComponent<FingerInRect>();
    // The finger is measured against the same rectangle that takes the touch.
    finger->rect = background->rectTransform();
    Step();
  }
  Image* background = nullptr;
  FingerInRect* finger = nullptr;
};

}  // namespace

TEST_F(Stick, APressGivesTheFingerInTheBackgroundsCoordinatesMeasuredFromItsPivot) {
  // The rectangle's origin is minus the pivot times the size: x = -1 * 200 = -200 and y = -0 * 200
  // = 0.
  EXPECT_EQ(background->rectTransform()->rect(), (Rect{-200, 0, 200, 200}))
      << "the rectangle lies left of and above its bottom-right pivot";
  // With no scaling, the local point is the touch minus the pivot's place: (250, 200) - (300, 100)
  // = (-50, 100).
  struct Case {
    Vector2 touch;
    Vector2 local;
  } cases[] = {{{200, 200}, {-100, 100}},  // centre
               {{100, 300}, {-200, 200}},  // top-left corner
               {{300, 100}, {0, 0}},       // bottom-right corner, the pivot
               {{250, 200}, {-50, 100}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.touch.x << "," << c.touch.y);
    // Emptied for each case so that a size of one shows that this press alone recorded a point,
    // with no drag added by a resting finger.
    finger->points.clear();
    int id = input.Press(c.touch);
    Step();
    // Fatal, because the next lines index the first point.
    ASSERT_EQ(finger->points.size(), 1u);
    EXPECT_NEAR(finger->points[0].x, c.local.x, 1e-4f);
    EXPECT_NEAR(finger->points[0].y, c.local.y, 1e-4f);
    // The finger is lifted before the next case so that each touch is a new press. That gives one
    // up per case, four in all.
    input.Release(id);
    Step();
  }
  EXPECT_EQ(finger->ups, 4);
}

TEST_F(Stick, AFingerDraggedFarOutsideStillReachesTheBackgroundInItsCoordinates) {
  int id = input.Press({200, 200});
  Step();
  input.Move(id, {900, 650});  // far up and right, outside the background
  Step();
  // One point from the press and one from the drag. The second is (900, 650) - (300, 100) = (600,
  // 550), well beyond the 200 pixel rectangle, so the local point is not clamped to it.
  ASSERT_EQ(finger->points.size(), 2u);
  EXPECT_NEAR(finger->points[1].x, 600, 1e-4f);
  EXPECT_NEAR(finger->points[1].y, 550, 1e-4f);
  input.Release(id);
  Step();
  EXPECT_EQ(finger->ups, 1) << "released off the background, the release still reaches it";
}

TEST_F(Stick, APointCannotBeConvertedIntoARectangleScaledToNothing) {
  RectTransform* rt = background->rectTransform();
  // A marker value that no expected result equals, so the checks can tell a written output from an
  // untouched one.
  Vector2 local{7, 7};
  // A null camera takes the point as canvas pixels: (200, 200) - (300, 100) = (-100, 100). This
  // success at normal scale shows that the later failure comes from the scale alone.
  ASSERT_TRUE(
      RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, {200, 200}, nullptr, local));
  EXPECT_NEAR(local.x, -100, 1e-4f);
  EXPECT_NEAR(local.y, 100, 1e-4f);
  // A scale of zero on x and y maps every local point to one place, so there is no inverse to
  // convert with.
  background->gameObject()->transform().SetLocalScale({0, 0, 1});
  local = {7, 7};
  EXPECT_FALSE(
      RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, {200, 200}, nullptr, local));
  // On failure the output keeps its old value, so a caller has to look at the returned flag, as
  // FingerInRect does.
  EXPECT_EQ(local, Vector2(7, 7));
}

TEST_F(Interface, PressDragAndReleaseReachThePressedElementAfterTheFingerLeavesIt) {
  // The element spans 50..150 on both axes, so (600, 400) is far off it while (110, 90) is still
  // inside.
  Probe* probe = MakeImage("Fire", canvas->gameObject(), {100, 100}, {100, 100})
                     ->gameObject()
                     ->AddComponent<Probe>();
  Step();
  int finger = input.Press({100, 100});
  Step();
  input.Move(finger, {600, 400});  // off the element, past the drag threshold
  Step();
  input.Release(finger);
  Step();
  EXPECT_EQ(probe->events, (std::vector<std::string>{"down", "drag", "up"}))
      << "no click: the finger came up elsewhere";
  EXPECT_EQ(probe->lastPosition, Vector2(600, 400));

  // The counterpart of the gesture above: pressed and released at one point inside the element, so
  // a click ends the sequence.
  finger = input.Press({110, 90});
  Step();
  input.Release(finger);
  Step();
  EXPECT_EQ(probe->events.back(), "click");
}

// Both images cover the same square, and the cover is the later sibling, so only its raycast flag
// decides which of them gets the touch.
TEST_F(Interface, AnElementThatTakesNoTouchesLetsThemThroughToTheOneBelow) {
  Probe* below = MakeImage("Below", canvas->gameObject(), {100, 100}, {100, 100})
                     ->gameObject()
                     ->AddComponent<Probe>();
  Image* cover = MakeImage("Cover", canvas->gameObject(), {100, 100}, {100, 100});
  Probe* top = cover->gameObject()->AddComponent<Probe>();
  cover->SetRaycastTarget(false);
  Step();
  // Press returns the finger's id and Release takes it, so the touch begins and ends before any
  // step runs. The two steps that follow are enough for down, up and click to arrive.
  input.Release(input.Press({100, 100}));
  Step(2);
  EXPECT_TRUE(top->events.empty());
  EXPECT_EQ(below->events, (std::vector<std::string>{"down", "up", "click"}));

  cover->SetRaycastTarget(true);
  // Emptied so that the check below sees only the second touch.
  below->events.clear();
  input.Release(input.Press({100, 100}));
  Step(2);
  EXPECT_TRUE(below->events.empty()) << "the later sibling is on top and takes the touch";
}

TEST_F(Interface, ElementsUnderAPointAreListedTopmostFirstByName) {
  // The background spans 0..200 on both axes and the circle inside it 70..130, so (100, 100) hits
  // both while (190, 100) hits the background alone.
  GameObject* bg =
      MakeImage("Joystickbg", canvas->gameObject(), {100, 100}, {200, 200})->gameObject();
  MakeImage("Joystickcircle", bg, {100, 100}, {60, 60});
  MakeImage("Elsewhere", canvas->gameObject(), {800, 500}, {50, 50});
  Canvas* overlay = MakeCanvas("Overlay");  // a later canvas draws over the first one
  MakeImage("Popup", overlay->gameObject(), {640, 360}, {1280, 720});
  // Lays the canvases out at once; this test asks for hits directly and never steps.
  Canvas::ForceUpdateCanvases();

  auto names = [](Vector2 p) {
    std::vector<std::string> out;
    for (const RaycastResult& r : EventSystem::RaycastAll(p)) out.push_back(r.gameObject->name());
    return out;
  };
  EXPECT_EQ(names({100, 100}), (std::vector<std::string>{"Popup", "Joystickcircle", "Joystickbg"}));
  // Puts the later canvas beneath the first. The next query has to show the new order with no
  // layout call in between.
  overlay->SetSortingOrder(-1);
  EXPECT_EQ(names({100, 100}), (std::vector<std::string>{"Joystickcircle", "Joystickbg", "Popup"}));
  overlay->SetRaycasterEnabled(false);
  EXPECT_EQ(names({190, 100}), (std::vector<std::string>{"Joystickbg"}));
  // Switching the parent off takes its child, the circle, out of the hits as well.
  bg->SetActive(false);
  EXPECT_TRUE(names({100, 100}).empty());
}

TEST_F(Interface, ButtonsClickOnReleaseOverThemselvesOnlyWhileInteractable) {
  Image* image = MakeImage("Claim", canvas->gameObject(), {300, 300}, {120, 60});
  auto* button = image->gameObject()->AddComponent<Button>();
  int clicks = 0;
  button->onClick.Add([&] { ++clicks; });
  Step();
  input.Release(input.Press({300, 300}));
  Step(2);
  EXPECT_EQ(clicks, 1);

  // The count staying at one shows that the same touch on a disabled button does nothing.
  button->SetInteractable(false);
  input.Release(input.Press({300, 300}));
  Step(2);
  EXPECT_EQ(clicks, 1);

  // Enabled again before the cancelled touch, so that the missing click can only come from the
  // cancel.
  button->SetInteractable(true);
  int finger = input.Press({300, 300});
  Step();
  input.Cancel(finger);
  Step();
  EXPECT_EQ(clicks, 1) << "a cancelled touch never clicks";
}

TEST_F(Interface, ACanvasCoversTheViewAndChildrenAreLaidOutFromItsCentre) {
  // An uneven size with a centre of (500, 250), so swapped axes or a leftover default size would
  // show up.
  ViewSize::Set(1000, 500);
  Canvas::ForceUpdateCanvases();
  GameObject* panel = Make("Panel", &canvas->gameObject()->transform());
  RectTransform* rt = RectTransform::Of(panel);
  rt->SetAnchoredPosition({0, 0});
  EXPECT_EQ(panel->transform().position(), Vector3(500, 250, 0));
  // Both anchors go to the corner at (1000, 500), and the offset (-50, -20) then puts the pivot at
  // (950, 480).
  rt->SetAnchors({1, 1});  // top-right corner of the canvas
  rt->SetAnchoredPosition({-50, -20});
  EXPECT_EQ(panel->transform().position(), Vector3(950, 480, 0));
  EXPECT_EQ(rt->anchoredPosition(), Vector2(-50, -20));

  // Stretched over the whole canvas with 10 pixels of margin.
  rt->SetAnchorMin({0, 0});
  rt->SetAnchorMax({1, 1});
  // With the anchors apart, the size is the span between them plus this delta: 1000 - 20 = 980 by
  // 500 - 20 = 480.
  rt->SetSizeDelta({-20, -20});
  EXPECT_EQ(rt->rect().size(), Vector2(980, 480));
}

TEST_F(Interface, SlidersFollowTheFingerAndKeepTheirValueInRange) {
  // The track is centred on x = 400 and 200 wide, so it runs from 300 to 500, and x = 350 is a
  // quarter of the way along.
  Image* track = MakeImage("Sensitivity", canvas->gameObject(), {400, 100}, {200, 20});
  auto* slider = track->gameObject()->AddComponent<Slider>();
  slider->SetMaxValue(10);
  slider->SetWholeNumbers(true);
  std::vector<float> seen;
  slider->onValueChanged.Add([&](float v) { seen.push_back(v); });
  Step();
  int finger = input.Press({350, 100});  // a quarter of the way: 2.5, rounded to 2
  Step();
  input.Move(finger, {900, 100});  // past the end
  Step();
  input.Release(finger);
  Step();
  // One notification for the press and one for the move, which stops at the maximum of 10. The
  // release leaves the value alone and reports nothing.
  EXPECT_EQ(seen, (std::vector<float>{2, 10}));

  slider->SetValue(-3);
  EXPECT_EQ(slider->value(), 0);
  // Started before the bad value is set so that the logged error is caught. The value keeps its
  // last good setting, 0.
  log::Capture capture;
  slider->SetValue(std::nanf(""));
  EXPECT_EQ(slider->value(), 0);
  EXPECT_TRUE(capture.Contains(log::Level::kError, "not a number"));
}

// Fill is held within 0..1 from both sides, and the native size replaces the 10 x 10 the image was
// made with.
TEST_F(Interface, ImagesClampTheirFillAndTakeTheirSpritesNativeSize) {
  Image* image = MakeImage("Healthvalue", canvas->gameObject(), {0, 0}, {10, 10});
  image->SetFillAmount(1.7f);
  EXPECT_EQ(image->fillAmount(), 1.0f);
  image->SetFillAmount(-0.2f);
  EXPECT_EQ(image->fillAmount(), 0.0f);
  image->SetSprite(std::make_shared<Sprite>(Sprite{"Scope", {512, 256}, {}}));
  image->SetNativeSize();
  EXPECT_EQ(image->rectTransform()->rect().size(), Vector2(512, 256));
  EXPECT_EQ(image->spriteName(), "Scope");
}

TEST_F(Interface, AnchoredElementsFollowTheirCornersWhenTheCanvasIsLaidOutLateAndWhenItResizes) {
  // Where each element must be on a W x H screen: x min, y min, x max, y max.
  using Expected = Vector4 (*)(float w, float h);
  // One element's settings and the corners they must give. BottomRight as an example: the anchor
  // is (w, 0), so the pivot stands at (w - 60, 60), and 150 pixels left and up from there give w -
  // 210..w - 60 by 60..210.
  struct Case {
    const char* name;
    const char* parent;  // null: the stretched group over the whole canvas
    Vector2 anchorMin, anchorMax, pivot, position, sizeDelta;
    // A plain function pointer, which the table's lambdas convert to because they capture nothing.
    Expected at;
  } cases[] = {
      {"BottomLeft", nullptr, {0, 0}, {0, 0}, {0, 0}, {40, 40}, {260, 260},
       [](float, float) { return Vector4(40, 40, 300, 300); }},
      {"BottomRight", nullptr, {1, 0}, {1, 0}, {1, 0}, {-60, 60}, {150, 150},
       [](float w, float) { return Vector4(w - 210, 60, w - 60, 210); }},
      {"TopLeft", nullptr, {0, 1}, {0, 1}, {0, 1}, {20, -20}, {200, 40},
       [](float, float h) { return Vector4(20, h - 60, 220, h - 20); }},
      {"TopRight", nullptr, {1, 1}, {1, 1}, {1, 1}, {-20, -20}, {70, 70},
       [](float w, float h) { return Vector4(w - 90, h - 90, w - 20, h - 20); }},
      {"TopCentre", nullptr, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -20}, {300, 24},
       [](float w, float h) { return Vector4(w / 2 - 150, h - 44, w / 2 + 150, h - 20); }},
      // The pivot need not sit at the anchor: the pivot stands at the offset from the centre.
      {"OffCentre", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {1, 0}, {10, 10}, {100, 50},
       [](float w, float h) { return Vector4(w / 2 - 90, h / 2 + 10, w / 2 + 10, h / 2 + 60); }},
      {"BottomBar", nullptr, {0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {-40, 80},
       [](float w, float) { return Vector4(20, 10, w - 20, 90); }},
      // Anchored to the top-right corner of the bar, which stretches with the screen.
      {"BarCorner", "BottomBar", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {30, 30},
       [](float w, float) { return Vector4(w - 55, 55, w - 25, 85); }},
      {"Margin", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20},
       [](float w, float h) { return Vector4(10, 10, w - 10, h - 10); }},
  };

  // Declared outside the build scope because the checks look elements up through it after the
  // scope has closed.
  GameObject* controls = nullptr;
  {
    // As a scene builder does: the canvas is not laid out until the build is done, so every
    // element is first placed in its default-sized rectangle.
    BuildScope scope;
    GameObject* hud = Make("Hud");
    hud->AddComponent<Canvas>()->SetSortingOrder(1);
    controls = Make("Controls", &hud->transform());
    RectTransform* group = RectTransform::Of(controls);
    // Stretched with no margin, the group matches the canvas exactly, so its children's anchors
    // refer to the corners of the screen.
    group->SetAnchorMin({0, 0});
    group->SetAnchorMax({1, 1});
    group->SetSizeDelta({0, 0});
    group->SetAnchoredPosition({0, 0});
    for (const Case& c : cases) {
      // The parent is looked up among elements already made, so a nested case must come after its
      // parent in the table, as BarCorner does after BottomBar.
      Transform* parent = c.parent ? controls->transform().Find(c.parent) : &controls->transform();
      ASSERT_NE(parent, nullptr) << c.name;
      GameObject* go = Make(c.name, parent);
      // The image gives the element something that a touch can hit, which the raycast in the check
      // needs.
      go->AddComponent<Image>();
      RectTransform* rt = RectTransform::Of(go);
      rt->SetAnchorMin(c.anchorMin);
      rt->SetAnchorMax(c.anchorMax);
      rt->SetPivot(c.pivot);
      rt->SetSizeDelta(c.sizeDelta);
      rt->SetAnchoredPosition(c.position);
    }
  }

  // Compares each element with its table row for one view size; the caller must have laid the
  // canvases out on that size first.
  auto check = [&](float w, float h) {
    for (const Case& c : cases) {
      Transform* t = controls->transform().Find(c.parent ? std::string(c.parent) + "/" + c.name
                                                         : std::string(c.name));
      // A fatal failure here leaves only this lambda, and the test goes on to the next size.
      ASSERT_NE(t, nullptr) << c.name;
      RectTransform* rt = t->gameObject()->GetComponent<RectTransform>();
      // Corner 0 is the bottom left and corner 2 the top right, so these two give the minimum and
      // maximum of the rectangle.
      auto corners = rt->GetWorldCorners();
      Vector4 want = c.at(w, h);
      EXPECT_NEAR(corners[0].x, want.x, 1e-3f) << c.name << " at " << w << " x " << h;
      EXPECT_NEAR(corners[0].y, want.y, 1e-3f) << c.name << " at " << w << " x " << h;
      EXPECT_NEAR(corners[2].x, want.z, 1e-3f) << c.name << " at " << w << " x " << h;
      EXPECT_NEAR(corners[2].y, want.w, 1e-3f) << c.name << " at " << w << " x " << h;
      // A late layout or a resize may move the element, but must leave the offset it was given
      // unchanged.
      EXPECT_EQ(rt->anchoredPosition(), c.position) << c.name;
      // A touch at the middle of where the element should be finds it.
      Vector2 middle{(want.x + want.z) / 2, (want.y + want.w) / 2};
      // Looks through all hits and not just the first, since elements overlap: Margin is the last
      // sibling and covers nearly the whole screen.
      bool found = false;
      for (const RaycastResult& r : EventSystem::RaycastAll(middle)) {
        found = found || r.gameObject.get() == t->gameObject();
      }
      EXPECT_TRUE(found) << c.name << " at " << w << " x " << h;
    }
  };
  Step();
  check(1280, 720);
  // The proportions change along with the size, so an element that was merely scaled would miss
  // its corner.
  ViewSize::Set(2400, 1080);
  Step();  // the event system lays the canvases out on the new size
  check(2400, 1080);
  ViewSize::Set(800, 600);
  // This time the layout is forced directly, without a step, to cover the other way in.
  Canvas::ForceUpdateCanvases();
  check(800, 600);
  ViewSize::Reset();
}

namespace {

// Every element under `point` as a walk over the whole interface finds it at this moment:
// root canvases by sortingOrder then creation, each depth first, topmost first.
std::vector<std::pair<GameObject*, int>> WalkedUnder(Vector2 point) {
  // Only root canvases are gathered here; nested ones are met during the walk, at their place in
  // the tree.
  std::vector<Canvas*> roots;
  for (Canvas* c : Canvas::all()) {
    if (c->IsAlive() && c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c);
  }
  // A stable sort, so that canvases of equal order stay in the order in which they were listed.
  std::stable_sort(roots.begin(), roots.end(),
                   [](Canvas* a, Canvas* b) { return a->sortingOrder() < b->sortingOrder(); });
  std::vector<std::pair<GameObject*, int>> hits;
  // Runs on across all the canvases without a restart, so a graphic on a later canvas has a
  // greater depth than any on an earlier one.
  int depth = 0;
  // Held in a std::function so that the lambda can call itself. `on` carries down whether the
  // nearest canvas above has its ray caster on.
  std::function<void(GameObject*, bool)> walk = [&](GameObject* go, bool on) {
    if (!go->activeInHierarchy()) return;
    // A disabled canvas drops its whole subtree, and nothing in it is counted. An enabled one
    // replaces the inherited flag, so a sub-canvas can take touches even inside one that lets them
    // through.
    if (Canvas* c = go->GetComponent<Canvas>()) {
      if (!c->enabled()) return;
      on = c->raycasterEnabled();
    }
    for (Graphic* g : go->GetComponents<Graphic>()) {
      // Counted before the tests below, so a graphic that cannot be hit still uses up a number: if
      // the first is disabled, the second is reported with depth 2.
      ++depth;
      if (on && g->enabled() && g->raycastTarget() &&
          RectTransformUtility::RectangleContainsScreenPoint(*g->rectTransform(), point)) {
        hits.emplace_back(go, depth);
      }
    }
    // Children come after the object's own graphics and so get greater depths, which places them
    // on top of their parent.
    for (Transform* child : go->transform().children()) walk(child->gameObject(), on);
  };
  for (Canvas* c : roots) walk(c->gameObject(), true);
  std::stable_sort(hits.begin(), hits.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  return hits;
}

// The event system's answer in the same form as the walk's. Comparing the two checks the objects,
// their order and the depth numbers together.
std::vector<std::pair<GameObject*, int>> RaycastUnder(Vector2 point) {
  std::vector<std::pair<GameObject*, int>> out;
  for (const RaycastResult& r : EventSystem::RaycastAll(point)) {
    out.emplace_back(r.gameObject.get(), r.depth);
  }
  return out;
}

}  // namespace

TEST_F(Interface, TheTopmostElementFollowsSiblingOrderParentsAndNewAndDestroyedElements) {
  Image* a = MakeImage("A", canvas->gameObject(), {100, 100}, {100, 100});
  Image* b = MakeImage("B", canvas->gameObject(), {100, 100}, {100, 100});
  Canvas* overlay = MakeCanvas("Overlay");
  Canvas::ForceUpdateCanvases();
  // Asks afresh on each call. Most of the changes below are followed by no step or layout, so the
  // answer has to keep up with the tree by itself.
  auto top = [] {
    auto hits = EventSystem::RaycastAll({100, 100});
    return hits.empty() ? std::string("none") : hits.front().gameObject->name();
  };
  EXPECT_EQ(top(), "B");
  b->transform()->SetAsFirstSibling();
  EXPECT_EQ(top(), "A") << "an earlier sibling draws below";
  a->transform()->SetAsFirstSibling();
  EXPECT_EQ(top(), "B");
  b->transform()->SetParent(canvas->transform());
  EXPECT_EQ(top(), "B") << "given the same parent again, it is the last sibling";
  a->transform()->SetParent(overlay->transform());
  EXPECT_EQ(top(), "A") << "moved to the later canvas";
  a->transform()->SetParent(nullptr);
  EXPECT_EQ(top(), "B") << "outside every canvas it takes no touches";
  // The child is just 10 x 10 but still covers the tested point, spanning 95..105.
  Image* c = MakeImage("C", b->gameObject(), {100, 100}, {10, 10});
  EXPECT_EQ(top(), "C") << "a new child draws over its parent";
  Destroy(c->gameObject());
  Step();
  EXPECT_EQ(top(), "B");
  b->gameObject()->AddComponent<Canvas>()->SetRaycasterEnabled(false);
  EXPECT_EQ(top(), "none") << "a sub-canvas without its ray caster lets touches through";
  // Removes the component and keeps the object, so B's image belongs to the outer canvas again and
  // can be hit.
  Destroy(b->GetComponent<Canvas>());
  Step();
  EXPECT_EQ(top(), "B");
  // `b` points to the Image, so the object stays in place and only its graphic goes.
  Destroy(b);
  Step();
  EXPECT_EQ(top(), "none") << "the object is left without a graphic";
}

// Makes one random change per round to a tree of overlapping images, then compares the event
// system's hits with the full walk at several points.
TEST_F(Interface, ElementsUnderAPointAreTheOnesAFullWalkFindsThroughRandomChanges) {
  // A fixed seed makes a failing round repeat on the next run.
  std::mt19937 random(7);
  // Takes the remainder directly because the standard's distributions may give different numbers
  // in different libraries. `n` must not be zero.
  auto pick = [&random](size_t n) { return static_cast<size_t>(random() % n); };
  // Held as Refs so that an entry whose object has been destroyed reads as null and can be
  // skipped.
  std::vector<Ref<GameObject>> objects;
  std::vector<Canvas*> canvases{canvas, MakeCanvas("Second")};
  for (int i = 0; i < 16; ++i) {
    // The first four alternate between the two canvases; later ones hang under a random earlier
    // element, which makes nested trees. The list is no longer empty when it is first picked from.
    GameObject* parent = i < 4 ? canvases[static_cast<size_t>(i % 2)]->gameObject()
                               : objects[pick(objects.size())].get();
    // Centres lie on a grid from 100 to 300 in steps of 40. At 120 pixels wide, neighbours
    // overlap, so the order of drawing matters at the tested points.
    const Vector2 at{100.0f + 40.0f * static_cast<float>(pick(6)),
                     100.0f + 40.0f * static_cast<float>(pick(6))};
    objects.emplace_back(MakeImage("E" + std::to_string(i), parent, at, {120, 120})->gameObject());
  }
  Step();
  const std::vector<Vector2> points{{100, 100}, {180, 140}, {260, 260}, {300, 180}, {140, 300}};
  for (int round = 0; round < 400; ++round) {
    // A copy of the Ref, looked at again after the change to learn whether the object survived it.
    const Ref<GameObject> ref = objects[pick(objects.size())];
    GameObject* go = ref.get();
    if (!go) continue;
    std::string did;
    switch (pick(11)) {
      case 0:
        go->SetActive(!go->activeSelf());
        did = "switched active";
        break;
      case 1: {
        GameObject* to = objects[pick(objects.size())].get();
        // An object must not be put under its own descendant, since that would close a loop in the
        // tree. Such a pick, or a destroyed one, sends it to a root canvas.
        if (to && !to->transform().IsChildOf(go->transform())) {
          go->transform().SetParent(&to->transform());
        } else {
          go->transform().SetParent(canvases[pick(2)]->transform());
        }
        did = "moved to another parent";
        break;
      }
      case 2:
        if (pick(2)) {
          go->transform().SetAsFirstSibling();
        } else {
          go->transform().SetAsLastSibling();
        }
        did = "moved among its siblings";
        break;
      case 3:
        // Images pile up on one object this way, and each is counted as a graphic of its own with
        // its own depth.
        go->AddComponent<Image>();
        did = "given one more image";
        break;
      case 4:
        if (Image* image = go->GetComponent<Image>()) Destroy(image);
        Step();
        did = "lost an image";
        break;
      case 5:
        // One time in four the object is destroyed. Otherwise it is left without a parent, outside
        // both canvases, or put directly under the first canvas.
        if (pick(4) == 0) {
          Destroy(go);
          Step();
          did = "destroyed";
        } else {
          go->transform().SetParent(pick(2) ? nullptr : canvas->transform());
          did = "taken out";
        }
        break;
      case 6:
        if (Canvas* c = go->GetComponent<Canvas>()) {
          c->SetRaycasterEnabled(!c->raycasterEnabled());
        } else {
          go->AddComponent<Canvas>()->SetRaycasterEnabled(pick(2) == 0);
        }
        did = "given a sub-canvas or its ray caster switched";
        break;
      case 7:
        if (Canvas* c = go->GetComponent<Canvas>()) c->SetEnabled(!c->enabled());
        did = "had its canvas switched";
        break;
      case 8:
        if (Image* image = go->GetComponent<Image>()) {
          image->SetRaycastTarget(!image->raycastTarget());
          // The touch flag flips each time and the enabled flag one time in three, so the two also
          // occur in mixed states.
          if (pick(3) == 0) image->SetEnabled(!image->enabled());
        }
        did = "had an image's touch flags switched";
        break;
      case 9:
        // Orders run from -1 to 1, so ties are common and the rule for equal orders is tested too.
        canvases[pick(2)]->SetSortingOrder(static_cast<int>(pick(3)) - 1);
        did = "reordered the root canvases";
        break;
      default:
        go->transform().SetPosition({100.0f + 40.0f * static_cast<float>(pick(6)),
                                     100.0f + 40.0f * static_cast<float>(pick(6)), 0.0f});
        did = "moved";
        break;
    }
    if (pick(8) == 0) {
      // `go` may have been destroyed in this round, so the Ref is asked again and the canvas
      // stands in as the parent.
      GameObject* parent = ref ? ref.get() : canvas->gameObject();
      objects.emplace_back(
          MakeImage("N" + std::to_string(round), parent, {180, 180}, {80, 80})->gameObject());
    }
    for (Vector2 p : points) {
      // Fatal, so the test ends at the first mismatch, and the message names the change that led
      // to it.
      ASSERT_EQ(RaycastUnder(p), WalkedUnder(p))
          << "round " << round << ", after an element was " << did << ", at " << p.x << ", " << p.y;
    }
  }
}
