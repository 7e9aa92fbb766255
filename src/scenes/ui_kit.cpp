/*
 * Turns a name, a Place and a few options into interface objects with their components attached.
 * The builders stack: labels rest on MakeText, buttons on MakeImage, and icons and gun pictures on
 * MakeBars, which makes one image per rectangle of a table. Layout gives fixed-size elements their
 * place, and Cover stretches an element over its parent. Parents are dereferenced without a test,
 * so they must not be null.
 */
#include "scenes/ui_kit.h"

#include <cmath>
#include <vector>

#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"
#include "weapons/gun_catalogue.h"

namespace scenes {

using namespace platform;

namespace {
// Anchor and pivot are the same point, so the offset runs from a point of the parent to the same
// point of the control. With anchor {1, 1} and offset {0, 0} the control's top right corner lies
// in the parent's top right corner.
void Layout(GameObject* go, const Place& place) {
  RectTransform* rect = RectTransform::Of(go);
  rect->SetAnchors(place.anchor);
  rect->SetPivot(place.anchor);
  rect->SetSize(place.size);
  rect->SetAnchoredPosition(place.offset);
}
}  // namespace

// Each axis is decided on its own, so a control can hold to the left edge yet stay centred
// vertically. The limits themselves count as near the edge. The offset is then converted from
// centre-to-centre to edge-to-edge: x -520 with width 170 gives anchor 0 and -520 - 0.5 * (170 -
// 1280) = 35 from the left edge. On an axis with anchor 0.5 the added term is zero and the value
// passes unchanged.
Place Pinned(float x, float y, Vector2 size) {
  const Vector2 anchor{std::fabs(x) >= 400.0f ? (x > 0.0f ? 1.0f : 0.0f) : 0.5f,
                       std::fabs(y) >= 250.0f ? (y > 0.0f ? 1.0f : 0.0f) : 0.5f};
  // The pivot sits at the anchor: the offset places that point of the control.
  return {anchor,
          {x + (anchor.x - 0.5f) * (size.x - 1280.0f), y + (anchor.y - 0.5f) * (size.y - 720.0f)},
          size};
}

GameObject* MakeCanvas(const std::string& name, int sortingOrder) {
  GameObject* go = CreateGameObject(name);
  RectTransform::Of(go);
  go->AddComponent<Canvas>()->SetSortingOrder(sortingOrder);
  // Canvases share one event system. The search by name covers the case where the object exists
  // but current() is still null.
  if (!EventSystem::current() && !GameObject::Find("EventSystem")) {
    CreateGameObject("EventSystem")->AddComponent<EventSystem>();
  }
  return go;
}

namespace {
// Stretches `go` over its parent: anchors at both corners, no margin.
void Cover(GameObject* go) {
  RectTransform* rect = RectTransform::Of(go);
  rect->SetAnchorMin({0, 0});
  rect->SetAnchorMax({1, 1});
  // With the anchors at opposite corners, the size delta is the difference from the parent's size;
  // zero keeps the element equal to the parent when that is resized.
  rect->SetSizeDelta({0, 0});
  rect->SetAnchoredPosition({0, 0});
}
}  // namespace

// The group has no graphic of its own. Children can be added while it is inactive, as the settings
// page does with its keys tab.
GameObject* MakeGroup(GameObject* parent, const std::string& name, bool active) {
  GameObject* go = CreateGameObject(name, &parent->transform());
  Cover(go);
  go->SetActive(active);
  return go;
}

Image* MakeCoverImage(GameObject* parent, const std::string& name, Color color,
                      bool takesTouches) {
  GameObject* go = CreateGameObject(name, &parent->transform());
  Cover(go);
  Image* image = go->AddComponent<Image>();
  image->SetColor(color);
  image->SetRaycastTarget(takesTouches);
  // A white sprite: the image's own colour is the colour seen (the two multiply).
  image->SetSprite(std::make_shared<Sprite>(Sprite{name, {1280, 720}, {1, 1, 1, 1}}));
  return image;
}

// With takesTouches false the image is only decoration and touches reach what lies beneath it;
// controls built on it pass true.
Image* MakeImage(GameObject* parent, const std::string& name, const Place& place, Color color,
                 bool takesTouches) {
  GameObject* go = CreateGameObject(name, &parent->transform());
  Layout(go, place);
  Image* image = go->AddComponent<Image>();
  image->SetColor(color);
  image->SetRaycastTarget(takesTouches);
  image->SetSprite(std::make_shared<Sprite>(Sprite{name, place.size, {1, 1, 1, 1}}));
  return image;
}

Text* MakeText(GameObject* parent, const std::string& name, const Place& place,
               const std::string& text) {
  GameObject* go = CreateGameObject(name, &parent->transform());
  Layout(go, place);
  Text* label = go->AddComponent<Text>();
  label->SetText(text);
  // A label often covers its whole button; as a touch target it would catch the press meant for
  // the button.
  label->SetRaycastTarget(false);
  label->SetAlignment(TextAnchor::kMiddleCenter);
  return label;
}

// The image is both the visible face and the touch area of the button. `onClick` must hold a
// function, because calling an empty std::function throws.
Button* MakeButton(GameObject* parent, const std::string& name, const Place& place,
                   std::function<void()> onClick) {
  Image* image = MakeImage(parent, name, place, kButtonColor, true);
  image->SetSprite(std::make_shared<Sprite>(Sprite{name, place.size, {1, 1, 1, 1}}));  // colour alone
  Button* button = image->gameObject()->AddComponent<Button>();
  button->SetTargetGraphic(image);
  button->onClick.Add([onClick = std::move(onClick)] { onClick(); }, button);
  return button;
}

// Has no Button component, so there is no click, just the two pointer events. Both functions must
// be set, for either is called without a test.
EventTrigger* MakeHoldButton(GameObject* parent, const std::string& name, const Place& place,
                             std::function<void()> onDown, std::function<void()> onUp) {
  Image* image = MakeImage(parent, name, place, kButtonColor, true);
  image->SetSprite(std::make_shared<Sprite>(Sprite{name, place.size, {1, 1, 1, 1}}));  // colour alone
  EventTrigger* trigger = image->gameObject()->AddComponent<EventTrigger>();
  trigger->onPointerDown.Add([f = std::move(onDown)](const PointerEventData&) { f(); }, trigger);
  trigger->onPointerUp.Add([f = std::move(onUp)](const PointerEventData&) { f(); }, trigger);
  return trigger;
}

Text* MakeLabel(GameObject* parent, const std::string& name, const Place& place,
                const std::string& text, int fontSize, Color color) {
  Text* label = MakeText(parent, name, place, text);
  label->SetFontSize(fontSize);
  label->SetColor(color);
  return label;
}

// Reads the control's size once, so the control must have its final size by now; the label doesn't
// follow a later resize.
Text* LabelControl(Component* control, const std::string& text, int fontSize) {
  GameObject* go = control->gameObject();
  const Vector2 size = RectTransform::Of(go)->rect().size();
  return MakeLabel(go, go->name() + "label", {{0.5f, 0.5f}, {0, 0}, size}, text, fontSize);
}

namespace {
// The flag comes last and has a default, so the tables can give just four numbers for a plain bar.
struct Bar {
  float x, y, w, h;  // in the icon's square, 0..1 from its bottom-left corner
  bool dark = false;  // drawn in a darker shade of the icon's colour
};

// Order within a list matters: bars become siblings in this order and later ones lie on top, so a
// dark detail such as the lock's keyhole follows the body it marks. A value outside the enum gives
// an empty list, hence a holder without bars.
std::vector<Bar> BarsOf(Icon icon) {
  switch (icon) {
    case Icon::kPause: return {{0.22f, 0.15f, 0.2f, 0.7f}, {0.58f, 0.15f, 0.2f, 0.7f}};
    case Icon::kLock:
      return {{0.2f, 0.1f, 0.6f, 0.45f},  {0.28f, 0.55f, 0.1f, 0.25f},
              {0.62f, 0.55f, 0.1f, 0.25f}, {0.28f, 0.75f, 0.44f, 0.1f},
              {0.45f, 0.22f, 0.1f, 0.18f, true}};
    // Two crossed rectangles suggest the round outline, with a dark mark in the middle.
    case Icon::kCoin:
      return {{0.15f, 0.3f, 0.7f, 0.4f}, {0.3f, 0.15f, 0.4f, 0.7f},
              {0.4f, 0.3f, 0.2f, 0.4f, true}};
    // The four arms stop at 0.35 and start again at 0.65, leaving a gap around the centre dot.
    case Icon::kCrosshair:
      return {{0.0f, 0.46f, 0.35f, 0.08f}, {0.65f, 0.46f, 0.35f, 0.08f},
              {0.46f, 0.0f, 0.08f, 0.35f}, {0.46f, 0.65f, 0.08f, 0.35f},
              {0.47f, 0.47f, 0.06f, 0.06f}};
    case Icon::kHitmarker:  // four corners around the crosshair
      return {{0.0f, 0.0f, 0.2f, 0.2f}, {0.8f, 0.0f, 0.2f, 0.2f}, {0.0f, 0.8f, 0.2f, 0.2f},
              {0.8f, 0.8f, 0.2f, 0.2f}};
    case Icon::kPlay:  // a triangle drawn as steps
      return {{0.3f, 0.15f, 0.12f, 0.7f}, {0.42f, 0.25f, 0.12f, 0.5f},
              {0.54f, 0.35f, 0.12f, 0.3f}, {0.66f, 0.45f, 0.08f, 0.1f}};
    case Icon::kBullet:  // a cartridge: case, rim, then the narrowing bullet
      return {{0.36f, 0.08f, 0.28f, 0.5f}, {0.32f, 0.04f, 0.36f, 0.06f, true},
              {0.38f, 0.58f, 0.24f, 0.16f}, {0.42f, 0.74f, 0.16f, 0.1f},
              {0.46f, 0.84f, 0.08f, 0.08f}};
    case Icon::kGrenade:  // a round body with its lever and ring on top
      return {{0.22f, 0.15f, 0.56f, 0.5f}, {0.3f, 0.08f, 0.4f, 0.64f},
              {0.3f, 0.3f, 0.4f, 0.06f, true}, {0.42f, 0.72f, 0.16f, 0.1f, true},
              {0.56f, 0.78f, 0.3f, 0.07f}, {0.24f, 0.8f, 0.14f, 0.12f, true}};
    case Icon::kRocket:  // body, pointed nose, two fins and the flame
      return {{0.4f, 0.22f, 0.2f, 0.5f}, {0.43f, 0.72f, 0.14f, 0.12f},
              {0.47f, 0.84f, 0.06f, 0.08f}, {0.24f, 0.14f, 0.16f, 0.2f, true},
              {0.6f, 0.14f, 0.16f, 0.2f, true}, {0.44f, 0.04f, 0.12f, 0.14f, true}};
    case Icon::kArrow:  // a triangle drawn as steps, widest at the bottom
      return {{0.1f, 0.1f, 0.8f, 0.16f}, {0.22f, 0.26f, 0.56f, 0.16f},
              {0.34f, 0.42f, 0.32f, 0.16f}, {0.44f, 0.58f, 0.12f, 0.2f}};
    // Three touching bars of growing height form the speaker; the two thin ones set apart are its
    // waves.
    case Icon::kSound:
      return {{0.15f, 0.38f, 0.2f, 0.24f}, {0.35f, 0.28f, 0.12f, 0.44f},
              {0.47f, 0.18f, 0.1f, 0.64f}, {0.66f, 0.35f, 0.06f, 0.3f},
              {0.78f, 0.25f, 0.06f, 0.5f}};
  }
  return {};
}

// Draws `bars` in the square or box of `place`, each bar an image under one holder.
GameObject* MakeBars(GameObject* parent, const std::string& name, const std::vector<Bar>& bars,
                     const Place& place, Color color, float shade) {
  GameObject* go = CreateGameObject(name, &parent->transform());
  Layout(go, place);
  const Vector2 size = place.size;
  // Only the colour is scaled; alpha stays, so dark bars are as opaque as the rest.
  const Color dark{color.r * shade, color.g * shade, color.b * shade, color.a};
  int i = 0;
  for (const Bar& bar : bars) {
    const Vector2 barSize{bar.w * size.x, bar.h * size.y};
    // Converts a bottom-left corner in 0..1 to a centre measured from the holder's middle. The
    // first pause bar in a 100 x 100 place gets x (0.22 + 0.1 - 0.5) * 100 = -18 and y 0. Width
    // and height scale separately, so a place that isn't square stretches the picture.
    const Vector2 centre{(bar.x + bar.w / 2 - 0.5f) * size.x, (bar.y + bar.h / 2 - 0.5f) * size.y};
    MakeImage(go, name + "bar" + std::to_string(i++), {{0.5f, 0.5f}, centre, barSize},
              bar.dark ? dark : color);
  }
  return go;
}

// Same coordinates and drawing order as the icons, with x growing towards the muzzle.
std::vector<Bar> BarsOf(GunShape shape) {
  switch (shape) {
    // The last two of the larger lower bars overlap and step 0.03 to the right, which makes the
    // magazine look curved.
    case GunShape::kRifle:
      return {{0.02f, 0.40f, 0.16f, 0.20f},         {0.18f, 0.45f, 0.08f, 0.12f, true},
              {0.26f, 0.42f, 0.34f, 0.22f},         {0.60f, 0.46f, 0.20f, 0.14f, true},
              {0.80f, 0.51f, 0.16f, 0.05f},         {0.30f, 0.64f, 0.22f, 0.06f, true},
              {0.30f, 0.14f, 0.07f, 0.28f, true},   {0.44f, 0.20f, 0.09f, 0.22f},
              {0.47f, 0.08f, 0.09f, 0.14f},         {0.76f, 0.60f, 0.02f, 0.07f}};
    case GunShape::kPistol:
      return {{0.28f, 0.56f, 0.46f, 0.16f},         {0.28f, 0.46f, 0.40f, 0.10f, true},
              {0.29f, 0.10f, 0.14f, 0.37f},         {0.31f, 0.14f, 0.10f, 0.26f, true},
              {0.43f, 0.34f, 0.13f, 0.04f},         {0.53f, 0.34f, 0.03f, 0.12f},
              {0.70f, 0.72f, 0.03f, 0.05f},         {0.30f, 0.72f, 0.04f, 0.04f}};
    // The scope is a dark tube with a taller block at each end, held by two thin mounts; the two
    // thin bars near x 0.75 are the legs under the barrel.
    case GunShape::kSniper:
      return {{0.00f, 0.38f, 0.18f, 0.20f},         {0.08f, 0.58f, 0.10f, 0.05f, true},
              {0.18f, 0.43f, 0.28f, 0.13f},         {0.46f, 0.47f, 0.52f, 0.04f},
              {0.24f, 0.66f, 0.26f, 0.09f, true},   {0.20f, 0.63f, 0.05f, 0.15f, true},
              {0.49f, 0.63f, 0.06f, 0.15f, true},   {0.28f, 0.56f, 0.03f, 0.10f},
              {0.44f, 0.56f, 0.03f, 0.10f},         {0.22f, 0.18f, 0.06f, 0.25f, true},
              {0.74f, 0.18f, 0.02f, 0.29f},         {0.79f, 0.18f, 0.02f, 0.29f}};
    // The dark pump overlaps both the barrel and the tube below it, so it comes after them.
    case GunShape::kShotgun:
      return {{0.02f, 0.38f, 0.20f, 0.22f},         {0.22f, 0.44f, 0.20f, 0.16f},
              {0.42f, 0.52f, 0.54f, 0.07f},         {0.42f, 0.44f, 0.46f, 0.06f, true},
              {0.56f, 0.40f, 0.20f, 0.13f, true},   {0.26f, 0.18f, 0.07f, 0.26f, true},
              {0.93f, 0.59f, 0.02f, 0.05f}};
    // The three small light bars are slots on the dark barrel and would be hidden if listed before
    // it.
    case GunShape::kMachinegun:
      return {{0.00f, 0.40f, 0.16f, 0.22f},         {0.16f, 0.38f, 0.40f, 0.28f},
              {0.56f, 0.46f, 0.40f, 0.10f, true},   {0.60f, 0.48f, 0.03f, 0.06f},
              {0.68f, 0.48f, 0.03f, 0.06f},         {0.76f, 0.48f, 0.03f, 0.06f},
              {0.96f, 0.47f, 0.03f, 0.08f},         {0.30f, 0.66f, 0.16f, 0.06f, true},
              {0.34f, 0.12f, 0.18f, 0.26f, true},   {0.20f, 0.16f, 0.07f, 0.22f, true},
              {0.82f, 0.14f, 0.02f, 0.32f},         {0.88f, 0.14f, 0.02f, 0.32f}};
    case GunShape::kLauncher:
      return {{0.06f, 0.44f, 0.82f, 0.18f},         {0.00f, 0.40f, 0.08f, 0.26f, true},
              {0.86f, 0.41f, 0.08f, 0.24f, true},   {0.94f, 0.47f, 0.05f, 0.12f},
              {0.44f, 0.62f, 0.09f, 0.10f, true},   {0.32f, 0.18f, 0.06f, 0.26f, true},
              {0.54f, 0.20f, 0.06f, 0.24f, true}};
  }
  return {};
}
}  // namespace

// The shooter kind decides first, so a launcher stays a launcher whatever its projectile count.
// Only kAssault goes on to the tests below.
GunShape GunShapeOf(const weapons::GunEntry& gun) {
  switch (gun.shooter) {
    case weapons::ShooterKind::kLauncher: return GunShape::kLauncher;
    case weapons::ShooterKind::kGeneric: return GunShape::kSniper;
    case weapons::ShooterKind::kMachinegun: return GunShape::kMachinegun;
    case weapons::ShooterKind::kAssault: break;
  }
  // Tested before the hands: an assault gun with 8 projectiles is a shotgun even if one-handed,
  // while one with a single projectile and twohanded false is a pistol.
  if (gun.projectilecount > 1) return GunShape::kShotgun;
  return gun.twohanded ? GunShape::kRifle : GunShape::kPistol;
}

GameObject* MakeGunPicture(GameObject* parent, const std::string& name, GunShape shape,
                           const Place& place, Color color) {
  return MakeBars(parent, name, BarsOf(shape), place, color, 0.55f);
}

// Without a graphic it draws nothing and takes no touches; it only gives its children a frame to
// be placed in.
GameObject* MakeEmpty(GameObject* parent, const std::string& name, const Place& place) {
  GameObject* go = CreateGameObject(name, &parent->transform());
  Layout(go, place);
  return go;
}

GameObject* MakeIcon(GameObject* parent, const std::string& name, Icon icon, const Place& place,
                     Color color) {
  return MakeBars(parent, name, BarsOf(icon), place, color, 0.35f);
}

Image* MakeBackdrop(GameObject* page, const std::string& name, Color color) {
  return MakeCoverImage(page, name, color, true);
}

// `fromTop` is the distance from the page's top to the heading's centre. The pivot is the top
// edge, so half the height of 70 is added back: the default 70 gives an offset of -35.
Text* MakeTitle(GameObject* page, const std::string& name, const std::string& text,
                float fromTop) {
  return MakeLabel(page, name, {{0.5f, 1.0f}, {0, -fromTop + 35.0f}, {560, 70}}, text, 44);
}

}  // namespace scenes
