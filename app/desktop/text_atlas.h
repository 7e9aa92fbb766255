// Glyphs of the interface font, rendered once per size into one alpha bitmap each (an atlas),
// and the layout of a text into glyph quads inside a rectangle.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/graphic.h"

typedef struct _TTF_Font TTF_Font;

namespace desktop {

struct GlyphSet {
  int pixelSize = 0;  // the size the glyphs were rendered at
  int width = 0, height = 0;
  std::vector<uint8_t> alpha;  // width x height coverage, row 0 at the top
  struct Glyph {
    int x = 0, y = 0, w = 0, h = 0;  // place in the atlas
    int left = 0, top = 0;           // pen to the glyph's left edge; baseline to its top
    int advance = 0;
    bool present = false;
  };
  std::array<Glyph, 256> glyphs{};  // Latin-1; others draw as '?'
  int ascent = 0, descent = 0, lineSkip = 0;
  unsigned texture = 0;  // the renderer's texture of it, 0 until uploaded
};

// A glyph to draw: its rectangle in view pixels (y up) and its place in the atlas (0..1, v down).
struct GlyphQuad {
  float x0, y0, x1, y1;
  float u0, v0, u1, v1;
};

class Font {
 public:
  // Reads a TrueType file whole (later sizes are made from these bytes, so the file is not
  // read again); null with `error` naming the file and the reason.
  static std::unique_ptr<Font> Open(const std::string& path, std::string& error);
  ~Font();

  // The glyphs for texts of `pixelSize` (rendered at the nearest larger of a few sizes and
  // scaled down); owned by the font.
  GlyphSet& Glyphs(float pixelSize);

 private:
  Font(std::string path, std::vector<unsigned char> bytes)
      : path_(std::move(path)), bytes_(std::move(bytes)) {}
  // The font at `size` pixels, read from bytes_; null with the library's reason in TTF_GetError.
  TTF_Font* OpenSize(int size) const;
  std::string path_;
  std::vector<unsigned char> bytes_;  // the whole file
  std::map<int, std::unique_ptr<GlyphSet>> sets_;
};

// Lays out `text` (UTF-8, '\n' breaks lines, long lines wrap at spaces) at `pixelSize` inside
// the rectangle of `corners` (bottom-left, top-left, top-right, bottom-right; only its axis
// box is used) by `alignment`. Lines that do not fit the height still draw, past the edge.
std::vector<GlyphQuad> LayoutText(const GlyphSet& glyphs, const std::string& text, float pixelSize,
                                  const std::array<platform::Vector2, 4>& corners,
                                  platform::TextAnchor alignment);

}  // namespace desktop
