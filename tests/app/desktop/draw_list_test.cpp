/*
 * Builds small scenes and checks what the desktop drawing code makes of them, without drawing a
 * pixel. Tests create cameras, shapes, canvases and controls, advance the world with Step, then
 * read the lists returned by BuildWorld (a pass per camera, holding batches of instances) or
 * BuildInterface (flat items in drawing order). The expected pixel values rest on a 1280 x 720
 * view and on the interface measuring y upwards from the bottom. View size and render settings are
 * static state shared by the tests, so fixtures reset what they depend on before building a scene.
 */
#include "desktop/draw_list.h"

#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/render_state.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"

namespace {

using namespace platform;
using desktop::Shape;
using testing_support::TestWorld;

class DrawList : public TestWorld {
 protected:
  void SetUp() override {
    // The last test in the file leaves the view at 3840 x 2160, and the sky test changes the fog.
    // Without a reset such values could carry over, and the viewport checks in pixels would fail.
    ViewSize::Reset();
    RenderSettings::Reset();
  }
  Camera* MakeCamera(const std::string& name, float depth) {
    auto* camera = Make(name)->AddComponent<Camera>();
    camera->SetDepth(depth);
    return camera;
  }
  // The size goes to the renderer and not to the transform's scale, so the tests can state it in
  // metres. The default colour is opaque; a caller that wants a blended shape passes an alpha
  // below 1.
  MeshRenderer* MakeShape(const std::string& name, PrimitiveType type, Vector3 at, Vector3 size,
                          int layer = 0, Color color = {1, 0, 0, 1}) {
    GameObject* go = Make(name);
    go->transform().SetPosition(at);
    go->SetLayer(layer);
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetShape(type, size);
    r->material().color = color;
    return r;
  }
  // Adds up instances over every batch of the shape, so the result does not depend on how the
  // shapes are split, for example between solid and blended ones.
  static int Count(const desktop::CameraPass& pass, Shape shape) {
    int n = 0;
    for (const auto& b : pass.batches) {
      if (b.shape == shape) n += static_cast<int>(b.instances.size());
    }
    return n;
  }
};

TEST_F(DrawList, EachCameraSeesTheVisibleShapesOfItsLayersInFrontOfItOneBatchPerShape) {
  Camera* look = MakeCamera("Look", 0);
  Camera* gun = MakeCamera("Gun", 1);
  gun->SetCullingMask(LayerMask{1u << 8});
  // The two masks have no layer in common. If this camera kept layer 8, the gun box at z = 1 would
  // be in front of it too and the cube count would be 4, not 3.
  look->SetCullingMask(LayerMask::All().Without(8));
  for (int i = 0; i < 3; ++i) MakeShape("Box", PrimitiveType::kCube, {float(i), 0, 10}, {1, 1, 1});
  MakeShape("Behind", PrimitiveType::kCube, {0, 0, -10}, {1, 1, 1});
  MakeShape("Gun", PrimitiveType::kCube, {0, 0, 1}, {0.1f, 0.1f, 0.5f}, 8);
  MakeShape("Off", PrimitiveType::kSphere, {0, 0, 5}, {1, 1, 1})->SetEnabled(false);
  // Same place and shape as the disabled sphere, so a sphere count of 1 shows that one was dropped
  // and the other kept. The alpha of 0.5 is what puts it in a transparent batch.
  MakeShape("Glass", PrimitiveType::kSphere, {0, 0, 5}, {1, 1, 1}, 0, {0, 0, 1, 0.5f});
  Step();

  const desktop::World world = desktop::BuildWorld();
  // An ASSERT, since the lines below index the list: a wrong count must end the test before it
  // reads past the end.
  ASSERT_EQ(world.cameras.size(), 2u);
  const auto& first = world.cameras[0];
  EXPECT_EQ(Count(first, Shape::kCube), 3) << "the box behind and the gun's layer are left out";
  EXPECT_EQ(Count(first, Shape::kSphere), 1) << "a disabled renderer draws nothing";
  ASSERT_EQ(first.batches.size(), 2u);
  EXPECT_EQ(first.batches[0].instances.size(), 3u) << "one instanced batch for the boxes";
  EXPECT_TRUE(first.batches.back().transparent) << "blended shapes come last";
  EXPECT_TRUE(first.clearColor);
  const auto& second = world.cameras[1];
  EXPECT_EQ(Count(second, Shape::kCube), 1);
  EXPECT_FALSE(second.clearColor) << "a later whole-view camera draws over the first";

  // Depth -1 is below the other camera's 0, so the gun's pass moves to index 0 and the look's to
  // 1. Its viewport starts at 0.75 x 1280 = 960 and is 0.25 x 1280 = 320 wide. No Step comes
  // between, so BuildWorld has to read the cameras' present values.
  gun->SetRect({0.75f, 0.75f, 0.25f, 0.25f});
  gun->SetDepth(-1);
  const desktop::World swapped = desktop::BuildWorld();
  EXPECT_EQ(Count(swapped.cameras[1], Shape::kCube), 3) << "cameras draw by depth";
  EXPECT_EQ(swapped.cameras[0].x, 960);
  EXPECT_EQ(swapped.cameras[0].width, 320);
}

TEST_F(DrawList, CapsulesAreACylinderBetweenTwoSpheresAlongTheirLongestSide) {
  MakeCamera("Look", 0);
  MakeShape("Upright", PrimitiveType::kCapsule, {0, 0, 10}, {1, 3, 1});
  // The ends are as wide as the capsule, 0.5 m, so the cylinder between their centres is 4 - 0.5 =
  // 3.5 m long.
  MakeShape("Lying", PrimitiveType::kCapsule, {0, 0, 10}, {0.5f, 0.5f, 4});
  Step();
  const desktop::World world = desktop::BuildWorld();
  ASSERT_EQ(world.cameras.size(), 1u);
  const auto& pass = world.cameras[0];
  EXPECT_EQ(Count(pass, Shape::kCylinder), 2);
  EXPECT_EQ(Count(pass, Shape::kSphere), 4);
  // Both cylinders are expected in one batch, in the order they were made: instance 0 is the
  // upright one. The axis column carries the length as its scale, and the lying one is compared
  // without its sign because a cylinder is the same turned end for end.
  for (const auto& b : pass.batches) {
    if (b.shape != Shape::kCylinder) continue;
    // The unit cylinder's axis (its y column) ends up along y for one, along z for the other.
    const Vector3 upright(b.instances[0].model[1]), lying(b.instances[1].model[1]);
    EXPECT_NEAR(upright.y, 2.0f, 1e-4f) << "3 m long less the two 0.5 m ends";
    EXPECT_NEAR(std::fabs(lying.z), 3.5f, 1e-4f);
  }
}

// What would cover less than a pixel or so is left out of a view, as is what lies outside it;
// the same shape nearer, or a larger one as far, stays. The top-down map, 120 m across its 216
// pixels, shows its markers and buildings but not a soldier's hand.
TEST_F(DrawList, AViewLeavesOutWhatLiesOutsideItAndWhatIsTooSmallInItToSee) {
  MakeCamera("Look", 0);
  Camera* map = MakeCamera("Map", 1);
  map->SetOrthographic(true);
  // The size is half the view's height, so 120 m fill 0.3 x 720 = 216 pixels, or 1.8 pixels a
  // metre. A 0.1 m hand covers 0.18 pixels and is dropped, while a 3 m marker covers 5.4 and
  // stays.
  map->SetOrthographicSize(60.0f);
  map->SetRect({0.78f, 0.68f, 0.2f, 0.3f});
  map->transform()->SetPosition({0, 70, 30});
  // Turned to look straight down from above z = 30, the map reaches from z = -30 to 90. The
  // building at z = -30 has its centre on that edge and half its depth inside, so culling must
  // allow for a shape's size. The two shapes at z = 150 are outside.
  map->transform()->SetEulerAngles({90, 0, 0});
  // Every case needs a position of its own, because the check below finds a shape by its centre
  // alone. That is why the body stands at x = 2: at x = 0 it would be taken for the far hand.
  const struct {
    const char* name;
    Vector3 at, size;
    bool inLook, inMap;
  } cases[] = {
      {"a hand near", {0, 0, 10}, {0.1f, 0.1f, 0.1f}, true, false},
      {"a hand far off", {0, 0, 150}, {0.1f, 0.1f, 0.1f}, false, false},
      {"a body as far", {2, 0, 150}, {0.5f, 1.8f, 0.4f}, true, false},
      {"a marker", {0, 0, 40}, {3, 0.1f, 3}, true, true},
      {"a building", {20, 0, 30}, {10, 8, 10}, true, true},
      {"a building behind the eye", {0, 0, -30}, {10, 8, 10}, false, true},
      {"a building off to the side", {300, 0, 30}, {10, 8, 10}, false, false},
  };
  for (const auto& c : cases) MakeShape(c.name, PrimitiveType::kCube, c.at, c.size);
  Step();
  const desktop::World world = desktop::BuildWorld();
  ASSERT_EQ(world.cameras.size(), 2u);
  // The fourth column of an instance's matrix is its position. A cube is centred on its object, so
  // this matches the place given in the table to within a millimetre, whatever the batch.
  auto holds = [](const desktop::CameraPass& pass, const Vector3& at) {
    for (const auto& b : pass.batches) {
      for (const auto& i : b.instances) {
        if (glm::distance(Vector3(i.model[3]), at) < 1e-3f) return true;
      }
    }
    return false;
  };
  for (const auto& c : cases) {
    EXPECT_EQ(holds(world.cameras[0], c.at), c.inLook) << c.name << " in the look";
    EXPECT_EQ(holds(world.cameras[1], c.at), c.inMap) << c.name << " on the map";
  }
}

class InterfaceList : public TestWorld {
 protected:
  void SetUp() override {
    ViewSize::Reset();
    Make("EventSystem")->AddComponent<EventSystem>();
  }
  // Size is set on the rectangle, but the place is a world position in window pixels from the
  // bottom left. A nested image is therefore given its place in the window, not an offset from its
  // parent.
  Image* MakeImage(const std::string& name, Transform* parent, Vector2 at, Vector2 size,
                   Color color = {1, 1, 1, 1}) {
    GameObject* go = Make(name, parent);
    auto* image = go->AddComponent<Image>();
    image->rectTransform()->SetSizeDelta(size);
    image->SetColor(color);
    go->transform().SetPosition({at.x, at.y, 0});
    return image;
  }
  // Reduces the items to the names they came from, in drawing order, so one comparison catches a
  // missing, extra or misplaced item.
  static std::vector<std::string> Sources(const std::vector<desktop::UiItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.source);
    return out;
  }
};

TEST_F(InterfaceList, CanvasesDrawBySortingOrderAndChildrenOverTheirParents) {
  // Made before the other canvas but given the higher sorting order, so a list in order of
  // creation would fail.
  auto* top = Make("Top")->AddComponent<Canvas>();
  top->SetSortingOrder(5);
  auto* bottom = Make("Bottom")->AddComponent<Canvas>();
  Image* panel = MakeImage("Panel", bottom->transform(), {640, 360}, {400, 300});
  MakeImage("Inner", panel->transform(), {640, 360}, {100, 100});
  MakeImage("Later", bottom->transform(), {100, 100}, {50, 50});
  MakeImage("Popup", top->transform(), {640, 360}, {600, 400});
  GameObject* hidden = MakeImage("Hidden", bottom->transform(), {0, 0}, {10, 10})->gameObject();
  hidden->SetActive(false);
  // Active but with zero alpha, it is left out just as the inactive image is.
  MakeImage("Clear", bottom->transform(), {0, 0}, {10, 10}, {1, 1, 1, 0});
  // Created after "Later" yet expected before it: the walk finishes everything under Panel before
  // going on to Panel's next sibling.
  auto* label = Make("Label", panel->transform())->AddComponent<Text>();
  label->SetText("PLAY");
  label->SetFontSize(20);
  Step();
  const auto items = desktop::BuildInterface();
  EXPECT_EQ(Sources(items), (std::vector<std::string>{"Panel", "Inner", "Label", "Later", "Popup"}));
  const auto& text = items[2];
  EXPECT_EQ(text.kind, desktop::UiItem::Kind::kText);
  EXPECT_EQ(text.text, "PLAY");
  EXPECT_FLOAT_EQ(text.pixelSize, 20.0f);
}

// A set of controls hidden by scaling it to nothing draws none of its texts: at their least
// size they would pile up on the one point the set collapsed to.
TEST_F(InterfaceList, ASetScaledToNothingDrawsNoneOfItsItemsWhileItsSiblingsStillDraw) {
  auto* canvas = Make("Hud")->AddComponent<Canvas>();
  Image* controls = MakeImage("Controls", canvas->transform(), {640, 360}, {1280, 720});
  MakeImage("Fire", controls->transform(), {1100, 150}, {120, 120});
  for (const char* name : {"Kills", "Ammo"}) {
    auto* label = Make(name, controls->transform())->AddComponent<Text>();
    label->SetText(name);
    label->SetFontSize(20);
  }
  MakeImage("Crosshair", canvas->transform(), {640, 360}, {20, 20});
  Step();
  // Checks first that all five items are drawn at full scale; otherwise the empty results below
  // could come from a badly built scene.
  EXPECT_EQ(Sources(desktop::BuildInterface()),
            (std::vector<std::string>{"Controls", "Fire", "Kills", "Ammo", "Crosshair"}));
  // One zero axis is enough to flatten the set to a line, so width and height are each tried alone
  // as well as together.
  for (Vector3 scale : {Vector3(0.0f), Vector3(0.0f, 1.0f, 1.0f), Vector3(1.0f, 0.0f, 1.0f)}) {
    controls->transform()->SetLocalScale(scale);
    Step();
    EXPECT_EQ(Sources(desktop::BuildInterface()), (std::vector<std::string>{"Crosshair"}))
        << scale.x << " x " << scale.y;
  }
}

TEST_F(InterfaceList, FilledImagesShowTheirPartAndControlsLookPressedOrDisabled) {
  auto* canvas = Make("Canvas")->AddComponent<Canvas>();
  Image* bar = MakeImage("Bar", canvas->transform(), {300, 100}, {200, 20});
  // No direction is given for the fill. The expected results follow the longer side: the 200 x 20
  // bar is cut to 50 wide, the 20 x 200 gauge to 100 high. Corners run from bottom left through
  // top left and top right to bottom right.
  bar->SetType(ImageType::kFilled);
  bar->SetFillAmount(0.25f);
  Image* gauge = MakeImage("Gauge", canvas->transform(), {600, 100}, {20, 200});
  gauge->SetType(ImageType::kFilled);
  gauge->SetFillAmount(0.5f);
  Image* look = MakeImage("Button", canvas->transform(), {640, 400}, {100, 50});
  auto* button = look->gameObject()->AddComponent<Button>();
  Step();
  auto items = desktop::BuildInterface();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_FLOAT_EQ(items[0].corners[3].x - items[0].corners[0].x, 50.0f) << "a quarter of 200";
  EXPECT_FLOAT_EQ(items[1].corners[1].y - items[1].corners[0].y, 100.0f) << "tall bars fill up";
  EXPECT_FLOAT_EQ(items[2].color.r, 1.0f);

  ScriptedInput input;
  // The point is the button's centre. The press is read after a Step, and the finger is lifted
  // again before the disabled look is checked, so the two tints are not mixed.
  const int finger = input.Press({640, 400});
  Step();
  EXPECT_LT(desktop::BuildInterface()[2].color.r, 0.9f) << "pressed";
  input.Release(finger);
  Step();
  // No Step follows, so the faded look must come from the button's state at the time the list is
  // built.
  button->SetInteractable(false);
  const auto disabled = desktop::BuildInterface()[2].color;
  EXPECT_LT(disabled.a, 0.6f);
}

// Draws one box and one label from the interface pass, in top-left-origin pixels.
class PassDrawer : public Component {
 public:
  // The box's top is 50 pixels down and its bottom 60, so in a 720-pixel view measured from below
  // it spans y = 660 to 670. The label's top, 680 down, becomes y = 40.
  void OnGui() override {
    Gui::Box(Rect{100, 50, 20, 10}, Color{0, 1, 0, 1});
    Gui::Label(Rect{20, 680, 100, 50}, "30/90", 20, Color{1, 1, 1, 1});
  }
};

TEST_F(InterfaceList, WhatTheInterfacePassDrewComesOverTheCanvasesMeasuredFromTheBottomLeft) {
  auto* canvas = Make("Canvas")->AddComponent<Canvas>();
  MakeImage("Panel", canvas->transform(), {640, 360}, {400, 300});
  Make("Drawer")->AddComponent<PassDrawer>();
  Step();
  const auto items = desktop::BuildInterface();
  ASSERT_EQ(Sources(items), (std::vector<std::string>{"Panel", "Gui", "Gui"}));
  const float h = static_cast<float>(ViewSize::height());
  const auto& box = items[1];
  EXPECT_EQ(box.kind, desktop::UiItem::Kind::kQuad);
  EXPECT_EQ(box.color, (Color{0, 1, 0, 1}));
  EXPECT_EQ(box.corners[0], (Vector2{100.0f, h - 60.0f})) << "bottom-left";
  EXPECT_EQ(box.corners[2], (Vector2{120.0f, h - 50.0f})) << "top-right";
  const auto& label = items[2];
  EXPECT_EQ(label.kind, desktop::UiItem::Kind::kText);
  EXPECT_EQ(label.text, "30/90");
  EXPECT_FLOAT_EQ(label.pixelSize, 20.0f);
  EXPECT_EQ(label.corners[1], (Vector2{20.0f, h - 680.0f})) << "top-left";
}

}  // namespace

namespace {

class DrawListSky : public testing_support::TestWorld {
 protected:
  void SetUp() override {
    platform::ViewSize::Reset();
    platform::RenderSettings::Reset();
  }
};

TEST_F(DrawListSky, TheSkyMeetsTheFogAtTheHorizonAndTheGroundRunsOnPastTheMap) {
  using namespace platform;
  // Fog is on for the first half, so the horizon must equal the fog's blue, 0.8. The second half
  // turns it off and expects a horizon between the background's blue and full white.
  RenderSettings::SetFog(true);
  RenderSettings::SetFogColor({0.6f, 0.7f, 0.8f, 1});
  auto* look = CreateGameObject("Look")->AddComponent<Camera>();
  look->transform()->SetPosition({100, 400, 0});
  auto* map = CreateGameObject("Map")->AddComponent<Camera>();
  map->SetOrthographic(true);
  map->SetRect({0.75f, 0.75f, 0.25f, 0.25f});
  map->SetDepth(1);
  GameObject* ground = CreateGameObject("Terrain");
  ground->SetTag("Ground");
  auto mesh = std::make_shared<MeshData>();
  // Corners of unequal height make the lowest one count: it lies at y = -2, and the plane is
  // expected half a metre below, at -2.5, so that it does not cover the terrain.
  mesh->vertices = {{-10, 3, -10}, {10, -2, -10}, {0, 1, 10}};
  // This order turns the triangle's face upwards: the cross product of its edges from vertex 0,
  // taken to vertex 2 and then to vertex 1, has y = 400.
  mesh->indices = {0, 2, 1};
  ground->AddComponent<MeshCollider>()->SetMesh(mesh);
  auto* r = ground->AddComponent<MeshRenderer>();
  r->SetShape(PrimitiveType::kMesh, {20, 5, 20});
  r->material().color = {0.3f, 0.5f, 0.2f, 1};
  Step();

  const desktop::World world = desktop::BuildWorld();
  ASSERT_EQ(world.cameras.size(), 2u);
  const auto& view = world.cameras[0];
  EXPECT_TRUE(view.sky);
  EXPECT_FLOAT_EQ(view.horizon.b, 0.8f) << "the horizon takes the fog's colour";
  EXPECT_FALSE(world.cameras[1].sky) << "the map in its corner paints no sky";
  EXPECT_TRUE(view.ground);
  EXPECT_FLOAT_EQ(view.groundHeight, -2.5f) << "just under the lowest ground";
  EXPECT_FLOAT_EQ(view.groundColor.g, 0.5f) << "in the ground's colour";
  EXPECT_FALSE(world.cameras[1].ground) << "the map shows only the map";

  RenderSettings::SetFog(false);
  const desktop::World clear = desktop::BuildWorld();
  EXPECT_GT(clear.cameras[0].horizon.b, clear.cameras[0].background.b) << "a paler horizon";
  EXPECT_LT(clear.cameras[0].horizon.b, 1.0f);

  // A flat ground box: the plane runs on at its top face.
  Destroy(ground);
  GameObject* flat = CreateGameObject("Ground");
  flat->SetTag("Ground");
  // Centred at y = -1 and 2 m high, the box has its top at 0, the height expected for the plane.
  // Here the plane is level with the ground, not below it as for the mesh.
  flat->transform().SetPosition({0, -1, 0});
  flat->AddComponent<MeshRenderer>()->SetShape(PrimitiveType::kCube, {100, 2, 100});
  Step();
  EXPECT_FLOAT_EQ(desktop::BuildWorld().cameras[0].groundHeight, 0.0f);
}

}  // namespace

namespace {

class DrawListMarkers : public testing_support::TestWorld {
 protected:
  void SetUp() override {
    platform::ViewSize::Reset();
    platform::RenderSettings::Reset();
  }
};

TEST_F(DrawListMarkers, MapMarkersShowOnlyToTheTopDownMapCamera) {
  using namespace platform;
  auto* look = CreateGameObject("Look")->AddComponent<Camera>();
  look->transform()->SetPosition({0, 1, -5});
  auto* map = CreateGameObject("Map")->AddComponent<Camera>();
  map->SetOrthographic(true);
  map->SetRect({0.75f, 0.75f, 0.25f, 0.25f});
  map->SetDepth(1);
  map->transform()->SetPosition({0, 50, 0});
  map->transform()->SetEulerAngles({90, 0, 0});
  // All three have the same shape, size and place, so the name is the one thing that can decide
  // which of them the perspective camera leaves out.
  for (const char* name : {"Mapicon", "Mapset", "Crate"}) {
    GameObject* go = CreateGameObject(name);
    go->AddComponent<MeshRenderer>()->SetShape(PrimitiveType::kPlane, {3, 0.01f, 3});
  }
  Step();
  const desktop::World world = desktop::BuildWorld();
  ASSERT_EQ(world.cameras.size(), 2u);
  EXPECT_EQ(world.cameras[0].instanceCount, 1) << "the eye sees the crate alone";
  EXPECT_EQ(world.cameras[1].instanceCount, 3);
  EXPECT_FALSE(world.cameras[0].orthographic);
  EXPECT_TRUE(world.cameras[1].orthographic) << "the renderer keeps the sun's map off its view";
}

// A control 100 x 50 held 20 pixels (of the 1280 x 720 layout) in from the top-right corner.
TEST_F(InterfaceList, TheWindowScalesEveryPageFrom1280x720AndCornerControlsStayInTheirCorner) {
  auto* canvas = Make("Page")->AddComponent<Canvas>();
  auto* own = Make("OwnScale")->AddComponent<Canvas>();
  // A canvas with a reference resolution of its own, there to show that scaling to the window does
  // not overwrite it.
  own->SetReferenceResolution({640, 360});
  Image* corner = MakeImage("Corner", canvas->transform(), {0, 0}, {100, 50});
  RectTransform* rect = corner->rectTransform();
  rect->SetAnchors({1, 1});
  // With anchor and pivot both at the top right, the offset below runs from the canvas's corner to
  // the control's own corner. At 800 x 600 that puts the right edge at 800 - 20 x 0.7217 = 785.6.
  rect->SetPivot({1, 1});
  rect->SetAnchoredPosition({-20, -20});
  auto* label = Make("Label", canvas->transform())->AddComponent<Text>();
  label->SetText("PLAY");
  label->SetFontSize(16);
  // The scale is the square root of the two ratios multiplied. For 800 x 600 that is the root of
  // 0.625 x 0.8333 = 0.5208, or 0.7217; for 2560 x 1080 it is the root of 2 x 1.5, or 1.7321.
  const struct {
    int width, height;
    float scale;  // the log-average of the width and height ratios
  } sizes[] = {{1280, 720, 1.0f}, {800, 600, 0.7217f}, {2560, 1080, 1.7321f}, {3840, 2160, 3.0f}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.width);
    ViewSize::Set(size.width, size.height);
    // The return value says whether a canvas was changed. It has to be true on the first size,
    // when the page has not been scaled yet; at the other sizes the call is made but its result is
    // not checked.
    EXPECT_TRUE(desktop::ScaleCanvasesToWindow() || size.width != 1280);
    // Lays the canvases out again at once, so the scale factor and corners read below belong to
    // the size just set and not to the one before.
    Canvas::ForceUpdateCanvases();
    EXPECT_NEAR(canvas->scaleFactor(), size.scale, 0.001f);
    EXPECT_EQ(own->referenceResolution(), Vector2(640, 360)) << "a canvas's own choice stays";
    const auto corners = rect->GetWorldCorners();
    EXPECT_NEAR(corners[2].x, size.width - 20 * size.scale, 0.05f) << "right edge";
    EXPECT_NEAR(corners[2].y, size.height - 20 * size.scale, 0.05f) << "top edge";
    EXPECT_NEAR(corners[2].x - corners[0].x, 100 * size.scale, 0.05f);
    EXPECT_NEAR(desktop::TextPixelSize(*label),
                std::max(desktop::kMinimumTextPixels, 16 * size.scale), 0.01f)
        << "no text below the smallest size that reads well";
  }
  EXPECT_FALSE(desktop::ScaleCanvasesToWindow()) << "a scaled canvas is not set again";
}

}  // namespace
