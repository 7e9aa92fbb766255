/*
 * Keeps a spread value between its limits and draws four boxes from it. Update moves the spread,
 * OnGui turns it into rectangles around the screen centre, and `drawn` records whether that pass
 * drew; when it did not, `boxes` keeps its older values.
 */
#include "weapons/crosshair.h"

#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/ui/gui.h"

namespace weapons {

using namespace platform;

void Crosshair::Awake() {
  crosshairColor = {1, 1, 1, 1};
  tex = {"crosshair", 1, 1};
  lineStyle = {tex.name, crosshairColor};
  gameObject()->SetActive(false);  // the gun switches it on
}

void Crosshair::Update() {
  const float dt = Time::deltaTime();
  if (Input::GetMouseButton(0) || Input::GetKey(KeyCode::kW)) {
    spread.spread += spread.spreadPerSecond * dt * 5.0f;
  } else {
    spread.spread -= spread.decreasePerSecond * dt * 5.0f;
  }
  spread.spread = mathf::Clamp(spread.spread, spread.minSpread, spread.maxSpread);
}

void Crosshair::OnGui() {
  drawn = drawCrosshair && gameObject()->activeInHierarchy();
  if (!drawn) return;
  const float cx = static_cast<float>(ViewSize::width()) / 2.0f;
  const float cy = static_cast<float>(ViewSize::height()) / 2.0f;
  const float w = static_cast<float>(width), h = static_cast<float>(height), s = spread.spread;
  // On a 1280 × 720 view with spread 20 and height 20, the top box spans y 320 to 340 and the
  // bottom one 380 to 400; the side boxes swap width and height.
  boxes = {Rect{cx - w / 2, cy - (s + h), w, h}, Rect{cx - w / 2, cy + s, w, h},
           Rect{cx + s, cy - w / 2, h, w}, Rect{cx - (s + h), cy - w / 2, h, w}};
  for (const Rect& box : boxes) Gui::Box(box, lineStyle.color);
}

void Crosshair::OnDisable() { drawn = false; }

}  // namespace weapons
