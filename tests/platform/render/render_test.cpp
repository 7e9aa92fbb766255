/*
 * Checks the choice of the main camera, the conversion between screen and world points, the
 * private material copies of renderers, and the handling of bad fog and camera values. View size
 * and render settings are shared static state, so the fixture resets the first before each test
 * and the second after it. The pixel numbers assume the reset view of 1280 by 720.
 */
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/render_state.h"
#include "support/test_world.h"

using namespace platform;
using testing_support::TestWorld;

namespace {
class RenderTest : public TestWorld {
 protected:
  void SetUp() override { ViewSize::Reset(); }
  void TearDown() override { RenderSettings::Reset(); }
  Camera* MakeCamera(const std::string& name, bool main) {
    GameObject* go = Make(name);
    if (main) go->SetTag("MainCamera");
    return go->AddComponent<Camera>();
  }
};
}  // namespace

TEST_F(RenderTest, TheMainCameraIsTheFirstEnabledOneTaggedMainCamera) {
  // Made first but left untagged, so being the oldest camera is not enough to become the main one.
  MakeCamera("map", false);
  Camera* first = MakeCamera("first", true);
  Camera* second = MakeCamera("second", true);
  EXPECT_EQ(Camera::main(), first);
  first->SetEnabled(false);
  EXPECT_EQ(Camera::main(), second);
  second->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
  // Only the map camera remains: disabled cameras and those on inactive objects are not listed.
  EXPECT_EQ(Camera::allCameras().size(), 1u);
}

TEST_F(RenderTest, ScreenAndWorldPointsConvertBothWays) {
  Camera* cam = MakeCamera("cam", true);
  cam->transform()->SetPosition({0, 2, -10});
  cam->transform()->SetEulerAngles({0, 30, 0});
  Ray centre = cam->ScreenPointToRay({640, 360, 0});
  EXPECT_NEAR(Distance(centre.direction, cam->transform()->forward()), 0.0f, 1e-5f);
  // The ray starts on the near plane, 0.3 in front of the camera, and not at the camera itself.
  EXPECT_NEAR(Distance(centre.origin, cam->transform()->position()), 0.3f, 1e-5f);

  Vector3 world{3, 4, 12};
  Vector3 screen = cam->WorldToScreenPoint(world);
  EXPECT_NEAR(Distance(cam->ScreenToWorldPoint(screen), world), 0.0f, 1e-3f);
  Ray ray = cam->ScreenPointToRay(screen);
  // The cross product of two parallel unit vectors is zero, so this shows that the world point
  // lies on the ray.
  EXPECT_NEAR(Magnitude(Cross(ray.direction, Normalized(world - ray.origin))), 0.0f, 1e-4f);

  // The top edge of the view lies half the field of view above the forward direction.
  cam->transform()->SetEulerAngles({0, 0, 0});
  Ray top = cam->ViewportPointToRay({0.5f, 1.0f, 0});
  EXPECT_NEAR(Angle(top.direction, vec3::kForward), 30.0f, 1e-3f);
  EXPECT_EQ(cam->pixelWidth(), 1280);
  ViewSize::Set(800, 0);
  // A height of 0 is reported as 1.
  EXPECT_EQ(cam->pixelHeight(), 1);
}

TEST_F(RenderTest, ChangingARenderersMaterialLeavesTheSharedOneAlone) {
  auto shared = std::make_shared<Material>(Material{"chute", {1, 0, 0, 1}, ""});
  auto* a = Make("a")->AddComponent<MeshRenderer>();
  auto* b = Make("b")->AddComponent<MeshRenderer>();
  a->SetSharedMaterial(shared);
  b->SetSharedMaterial(shared);
  // The first call to material() gives this renderer its own copy; the next line needs the same
  // copy back, not a fresh one.
  a->material().color.a = 0.5f;
  EXPECT_EQ(a->material().color.a, 0.5f);
  EXPECT_EQ(b->sharedMaterial()->color.a, 1.0f);
  EXPECT_EQ(shared->color.a, 1.0f);
}

TEST_F(RenderTest, FogAndCameraSettingsRefuseValuesThatAreNotNumbers) {
  RenderSettings::SetFog(true);
  RenderSettings::SetFogStartDistance(150);
  RenderSettings::SetFogEndDistance(250);
  log::Capture capture;
  RenderSettings::SetFogEndDistance(std::nanf(""));
  EXPECT_EQ(RenderSettings::fogEndDistance(), 250);
  Camera* cam = MakeCamera("cam", false);
  cam->SetNearClipPlane(-1);
  // Too wide an angle is clamped to 179, whereas the negative near plane is refused and the old
  // 0.3 stays.
  cam->SetFieldOfView(400);
  EXPECT_EQ(cam->nearClipPlane(), 0.3f);
  EXPECT_EQ(cam->fieldOfView(), 179.0f);
  EXPECT_EQ(capture.Count("RenderSettings: fog end"), 1u);
  EXPECT_TRUE(capture.Contains(log::Level::kError, "Camera 'cam': near plane -1"));
}
