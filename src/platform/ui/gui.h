// What the components' interface pass (OnGui) draws this frame: plain boxes and labels in
// screen pixels with the origin at the top-left corner, in the order recorded. The record is
// started afresh at the beginning of each frame's pass and holds until the next one, so the
// front end reads it after the frame. One record per engine; main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/rect_transform.h"

namespace platform {

struct GuiCommand {
  enum class Kind { kBox, kLabel };
  Kind kind = Kind::kBox;
  Rect rect;  // top-left origin, pixels
  Color color;
  std::string text;   // labels only
  int fontSize = 14;  // labels only: pixel height of the font
};

class Gui {
 public:
  // A filled box of `color`. Needs a running engine.
  static void Box(const Rect& rect, const Color& color);
  // `text` written from the top-left corner of `rect`, `fontSize` pixels high. Needs a running
  // engine.
  static void Label(const Rect& rect, std::string text, int fontSize, const Color& color);
  // What the current engine's last interface pass recorded; empty without an engine.
  static const std::vector<GuiCommand>& Commands();
};

}  // namespace platform
