/*
 * Turns a font file into per-size glyph bitmaps and text into textured quads. Font::Open loads the
 * bytes and proves them usable, Glyphs renders a size on first request and keeps it, and
 * LayoutText reads such a set to wrap, align and place the characters. Layout needs no open font,
 * since the set carries the metrics, and it scales from the set's size to the size asked for.
 */
#include "desktop/text_atlas.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/core/log.h"

namespace desktop {

using namespace platform;

namespace {

// Must stay ascending: Bucket takes the first entry that is large enough.
constexpr std::array kSizes{10, 12, 14, 16, 20, 24, 28, 32, 40, 48, 64, 80, 96};

int Bucket(float pixelSize) {
  for (int s : kSizes) {
    if (static_cast<float>(s) >= pixelSize) return s;
  }
  // Sizes above the largest entry share it and are scaled up, so 120 px text draws from the 96 px
  // set at 1.25.
  return kSizes.back();
}

// Latin-1 code points of a UTF-8 string; anything else becomes '?'.
std::vector<unsigned> Decode(const std::string& text) {
  // Each sequence yields one code point: the bytes C3 A9 give (3 << 6) | 0x29 = 233, while a
  // three- or four-byte sequence gives a single '?'. A stray continuation byte also becomes '?'
  // and advances by one, so the loop always moves on.
  std::vector<unsigned> out;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    unsigned cp = '?';
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
      cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
      len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
    }
    out.push_back(cp < 256 ? cp : '?');
    i += len;
  }
  return out;
}

}  // namespace

std::unique_ptr<Font> Font::Open(const std::string& path, std::string& error) {
  if (TTF_WasInit() == 0 && TTF_Init() != 0) {
    error = std::string("the font library did not start: ") + TTF_GetError();
    return nullptr;
  }
  // Read at once: the font library otherwise seeks and reads the file again for every glyph
  // of every size, thousands of system calls before the first frame.
  std::vector<unsigned char> bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  // The reason is saved at once because later library calls, fclose included, may overwrite errno.
  int failure = file ? 0 : errno;
  if (file) {
    unsigned char chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
      bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // A path can open and still fail to read, as a directory does on Linux, so the end of the loop
    // alone does not mean success.
    if (std::ferror(file)) failure = errno != 0 ? errno : EIO;
    std::fclose(file);
  }
  if (failure != 0) {
    error = "cannot open the font " + path + ": " + std::strerror(failure) +
            " (install fonts-dejavu-core)";
    return nullptr;
  }
  std::unique_ptr<Font> font(new Font(path, std::move(bytes)));
  // Opening one size here exposes a file that is not a font now, with an error for the caller,
  // rather than at the first text drawn.
  TTF_Font* probe = font->OpenSize(16);
  if (!probe) {
    error = "cannot open the font " + path + ": " + TTF_GetError() +
            " (install fonts-dejavu-core)";
    return nullptr;
  }
  TTF_CloseFont(probe);
  return font;
}

TTF_Font* Font::OpenSize(int size) const {
  // The stream refers to bytes_ without copying, so a font opened here must be closed before this
  // object goes; Open and Glyphs both close theirs before returning.
  SDL_RWops* stream = SDL_RWFromConstMem(bytes_.data(), static_cast<int>(bytes_.size()));
  if (!stream) return nullptr;
  return TTF_OpenFontRW(stream, 1, size);  // closes the stream with the font, or on failure
}

Font::~Font() = default;

GlyphSet& Font::Glyphs(float pixelSize) {
  const int size = Bucket(pixelSize);
  auto it = sets_.find(size);
  if (it != sets_.end()) return *it->second;
  auto set = std::make_unique<GlyphSet>();
  set->pixelSize = size;
  TTF_Font* font = OpenSize(size);
  if (!font) {
    log::Error("font {} at {} px: {}", path_, size, TTF_GetError());
    // A blank 1 x 1 set is stored for the failed size, so the error is logged once and texts of
    // that size lay out to no quads. Later calls find it in the map.
    set->width = set->height = 1;
    set->alpha.assign(1, 0);
    return *sets_.emplace(size, std::move(set)).first->second;
  }
  set->ascent = TTF_FontAscent(font);
  set->descent = TTF_FontDescent(font);
  set->lineSkip = TTF_FontLineSkip(font);
  // Rows of glyphs in a square-ish atlas, one pixel apart.
  const int cell = size + size / 2 + 2;
  const int columns = 16;
  set->width = columns * cell;
  set->height = 14 * cell;
  set->alpha.assign(static_cast<size_t>(set->width) * static_cast<size_t>(set->height), 0);
  const SDL_Color white{255, 255, 255, 255};
  int slot = 0;
  for (unsigned cp = 32; cp < 256; ++cp) {
    if (cp >= 127 && cp < 160) continue;
    GlyphSet::Glyph& g = set->glyphs[cp];
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (!TTF_GlyphIsProvided32(font, cp) ||
        TTF_GlyphMetrics32(font, cp, &minx, &maxx, &miny, &maxy, &advance) != 0) {
      continue;
    }
    g.advance = advance;
    // Set before rendering, so a glyph whose bitmap fails still advances the pen but, with zero
    // width and height, draws nothing.
    g.present = true;
    SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, cp, white);
    if (!rendered) continue;
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!surface) continue;
    const int ox = (slot % columns) * cell, oy = (slot / columns) * cell;
    // The slot is taken only once a bitmap exists, so skipped characters leave no holes.
    ++slot;
    // The rendered glyph is a box of the font's height from the ascent line; keep it whole.
    const int w = std::min(surface->w, cell - 1), h = std::min(surface->h, cell - 1);
    SDL_LockSurface(surface);
    for (int y = 0; y < h; ++y) {
      const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
      for (int x = 0; x < w; ++x) {
        // RGBA32 is laid out by byte order, so byte 3 of each pixel is its alpha on any machine.
        set->alpha[static_cast<size_t>(oy + y) * static_cast<size_t>(set->width) +
                   static_cast<size_t>(ox + x)] = row[x * 4 + 3];
      }
    }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    g.x = ox;
    g.y = oy;
    g.w = w;
    g.h = h;
    g.left = 0;             // the box starts at the pen
    g.top = set->ascent;    // and at the ascent line
  }
  TTF_CloseFont(font);
  // The map holds pointers to the sets, so references handed out earlier stay valid as sizes are
  // added.
  return *sets_.emplace(size, std::move(set)).first->second;
}

std::vector<GlyphQuad> LayoutText(const GlyphSet& glyphs, const std::string& text, float pixelSize,
                                  const std::array<Vector2, 4>& corners, TextAnchor alignment) {
  std::vector<GlyphQuad> out;
  if (glyphs.pixelSize <= 0 || glyphs.width <= 0) return out;
  // For 18 px text from the 20 px set this is 0.9; every metric below is multiplied by it.
  const float scale = pixelSize / static_cast<float>(glyphs.pixelSize);
  float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const Vector2& c : corners) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
  const float boxWidth = maxX - minX;
  auto glyphOf = [&](unsigned cp) -> const GlyphSet::Glyph& {
    const GlyphSet::Glyph& g = glyphs.glyphs[cp < 256 ? cp : '?'];
    // If '?' is missing too, its empty glyph comes back: no advance, nothing drawn.
    return g.present ? g : glyphs.glyphs['?'];
  };
  auto advance = [&](unsigned cp) { return static_cast<float>(glyphOf(cp).advance) * scale; };

  // Break into lines: hard breaks, then at the last space that keeps a line within the box.
  std::vector<std::vector<unsigned>> lines(1);
  const std::vector<unsigned> cps = Decode(text);
  float lineWidth = 0.0f;
  size_t lastSpace = std::string::npos;
  for (unsigned cp : cps) {
    if (cp == '\n') {
      lines.emplace_back();
      lineWidth = 0.0f;
      lastSpace = std::string::npos;
      continue;
    }
    std::vector<unsigned>& line = lines.back();
    if (cp == ' ') lastSpace = line.size();
    line.push_back(cp);
    lineWidth += advance(cp);
    // Half a pixel of slack absorbs rounding, so a line of 100.4 in a box of 100 stays whole. A
    // word with no space before it runs past the edge, and a box no wider than the text size does
    // not wrap at all.
    if (lineWidth > boxWidth + 0.5f && lastSpace != std::string::npos && boxWidth > pixelSize) {
      // The space at the break is dropped and the part after it starts the next line, whose width
      // is summed anew. That part holds no space, hence the reset of lastSpace.
      std::vector<unsigned> rest(line.begin() + static_cast<long>(lastSpace) + 1, line.end());
      line.resize(lastSpace);
      lines.push_back(rest);
      lineWidth = 0.0f;
      for (unsigned c : rest) lineWidth += advance(c);
      lastSpace = std::string::npos;
    }
  }
  // Drops one empty last line, left by a final newline or a wrap at a trailing space, so it does
  // not shift middle or lower alignment.
  if (!lines.empty() && lines.back().empty() && lines.size() > 1) lines.pop_back();

  const float lineHeight = static_cast<float>(glyphs.lineSkip) * scale;
  const float blockHeight = lineHeight * static_cast<float>(lines.size());
  const int a = static_cast<int>(alignment);
  // Relies on the enumerators running row by row in threes: value 5 gives column 2, row 1, the
  // middle right.
  const int column = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
  float top = maxY;
  // With y up, top is the upper edge of the first line: two 20 px lines in a box from 0 to 100
  // start at 70.
  if (row == 1) top = (minY + maxY) * 0.5f + blockHeight * 0.5f;
  if (row == 2) top = minY + blockHeight;
  for (const auto& line : lines) {
    float width = 0.0f;
    for (unsigned cp : line) width += advance(cp);
    float x = minX;
    if (column == 1) x = (minX + maxX) * 0.5f - width * 0.5f;
    if (column == 2) x = maxX - width;
    for (unsigned cp : line) {
      const GlyphSet::Glyph& g = glyphOf(cp);
      if (g.w > 0 && g.h > 0 && cp != ' ') {
        // Only the drawn corner snaps to whole pixels; the pen x keeps its fraction, so rounding
        // does not build up along the line.
        const float gx = std::round(x + static_cast<float>(g.left) * scale);
        const float gyTop = std::round(top - (static_cast<float>(glyphs.ascent - g.top)) * scale);
        GlyphQuad q;
        q.x0 = gx;
        q.x1 = gx + static_cast<float>(g.w) * scale;
        q.y1 = gyTop;
        q.y0 = gyTop - static_cast<float>(g.h) * scale;
        // v runs down while y runs up, so v0, the glyph's top row in the atlas, belongs to y1.
        q.u0 = static_cast<float>(g.x) / static_cast<float>(glyphs.width);
        q.u1 = static_cast<float>(g.x + g.w) / static_cast<float>(glyphs.width);
        q.v0 = static_cast<float>(g.y) / static_cast<float>(glyphs.height);
        q.v1 = static_cast<float>(g.y + g.h) / static_cast<float>(glyphs.height);
        out.push_back(q);
      }
      x += advance(cp);
    }
    top -= lineHeight;
  }
  return out;
}

}  // namespace desktop
