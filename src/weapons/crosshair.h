// The spreading cross of the first-person gun set: four boxes around the screen centre that
// move apart while firing or walking forward and close again otherwise.
#pragma once

#include <array>

#include "platform/core/core.h"
#include "platform/ui/graphic.h"
#include "weapons/gun_gui.h"

namespace weapons {

class Crosshair : public platform::Component {
 public:
  struct spreading {
    float spread = 20.0f;            // pixels from the centre to each box
    float maxSpread = 60.0f, minSpread = 20.0f;
    float spreadPerSecond = 30.0f;   // opening rate (×5 per second of held fire)
    float decreasePerSecond = 25.0f;  // closing rate (×5)
  };

  bool drawCrosshair = true;
  platform::Color crosshairColor{1, 1, 1, 1};
  int width = 3, height = 20;  // pixels of one box (length along its arm is `height`)
  spreading spread;
  platform::Texture2D tex;      // 1 × 1 picture of the colour
  GuiBoxStyle lineStyle;        // the boxes' background: `tex` in the crosshair's colour

  // Top, bottom, right, left, in top-left-origin pixels, as of the last interface pass.
  std::array<platform::Rect, 4> boxes{};
  bool drawn = false;  // whether the last interface pass drew the boxes

  void OnGui() override;
  // Kept for scene data that calls it; the cross does nothing on a shot.
  void Fire() {}

 protected:
  void Awake() override;
  void Update() override;
  void OnDisable() override;
};

}  // namespace weapons
