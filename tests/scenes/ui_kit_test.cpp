// The interface kit's elements: the colour a builder gives is the colour seen, and each kind of
// gun gets its own drawing.
#include "scenes/ui_kit.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "support/test_world.h"
#include "weapons/gun_catalogue.h"

using namespace platform;

namespace {

class UiKit : public testing_support::TestWorld {};

// What the renderer draws: the image's colour times its sprite's.
Color Seen(const Image& image) {
  const Color s = image.sprite() ? image.sprite()->color : Color{1, 1, 1, 1};
  const Color c = image.color();
  return {c.r * s.r, c.g * s.g, c.b * s.b, c.a * s.a};
}

TEST_F(UiKit, ImagesBackdropsAndIconsShowTheColourTheyAreGiven) {
  GameObject* canvas = scenes::MakeCanvas("Canvas");
  const Color given{0.24f, 0.5f, 0.12f, 0.96f};
  std::vector<Image*> made{
      scenes::MakeImage(canvas, "Image", {{0.5f, 0.5f}, {0, 0}, {50, 50}}, given),
      scenes::MakeCoverImage(canvas, "Cover", given),
      scenes::MakeBackdrop(scenes::MakeGroup(canvas, "Page"), "Backdrop", given)};
  GameObject* icon = scenes::MakeIcon(canvas, "Coin", scenes::Icon::kCoin,
                                      {{0.5f, 0.5f}, {0, 0}, {30, 30}}, given);
  made.push_back(icon->transform().GetChild(0)->gameObject()->GetComponent<Image>());
  for (Image* image : made) {
    ASSERT_NE(image, nullptr);
    SCOPED_TRACE(image->gameObject()->name());
    const Color seen = Seen(*image);
    EXPECT_FLOAT_EQ(seen.r, given.r);
    EXPECT_FLOAT_EQ(seen.g, given.g);
    EXPECT_FLOAT_EQ(seen.b, given.b);
    EXPECT_FLOAT_EQ(seen.a, given.a);
  }
}

TEST_F(UiKit, EachKindOfGunInTheCatalogueHasItsOwnDrawing) {
  const auto& guns = weapons::ShippedGunCatalogue();
  // The shipped table holds every kind: rifles, a pistol, scoped rifles, shotguns, machine guns
  // and the launcher.
  std::set<scenes::GunShape> kinds;
  for (const weapons::GunEntry& gun : guns) kinds.insert(scenes::GunShapeOf(gun));
  EXPECT_EQ(kinds.size(), 6u);
  EXPECT_EQ(scenes::GunShapeOf(guns[weapons::kLauncherGunIndex]), scenes::GunShape::kLauncher);

  // Two drawings differ when their bars differ in number or in place.
  GameObject* canvas = scenes::MakeCanvas("Canvas");
  std::set<std::vector<std::array<float, 4>>> drawings;
  for (scenes::GunShape kind : kinds) {
    GameObject* picture = scenes::MakeGunPicture(canvas, "Gun", kind, {{0.5f, 0.5f}, {0, 0}, {560, 220}});
    std::vector<std::array<float, 4>> bars;
    for (Transform* bar : picture->transform().children()) {
      const Rect r = RectTransform::Of(bar->gameObject())->rect();
      const Vector2 at = RectTransform::Of(bar->gameObject())->anchoredPosition();
      bars.push_back({at.x, at.y, r.width, r.height});
      // Every bar lies inside the picture's box.
      EXPECT_LE(std::abs(at.x) + r.width / 2, 280.5f);
      EXPECT_LE(std::abs(at.y) + r.height / 2, 110.5f);
      EXPECT_FALSE(bar->gameObject()->GetComponent<Image>()->raycastTarget());
    }
    EXPECT_GE(bars.size(), 5u) << "a gun is more than a slab";
    drawings.insert(bars);
  }
  EXPECT_EQ(drawings.size(), kinds.size());
}

}  // namespace
