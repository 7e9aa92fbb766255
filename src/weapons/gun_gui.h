// What the first-person gun set draws in the interface pass: labels and plain boxes in screen
// pixels measured from the top-left corner (the interface pass's coordinates), kept as state
// that the front end draws and tests read.
#pragma once

#include <string>

#include "platform/core/math.h"
#include "platform/ui/rect_transform.h"

namespace weapons {

struct GuiTextStyle {
  int fontSize = 14;
  platform::Color textColor{1, 1, 1, 1};
};

// A box drawn with a picture as its background.
struct GuiBoxStyle {
  std::string backgroundTexture;
  platform::Color color{1, 1, 1, 1};
};

struct GuiLabel {
  platform::Rect rect;  // top-left origin, pixels
  std::string text;
  GuiTextStyle style;
  bool drawn = false;  // false until the first interface pass
};

}  // namespace weapons
