/*
 * Checks that a font, once opened, makes its glyph sets from memory, and that opening something
 * unusable gives null and an error naming the path. The first test compares a font whose file has
 * been deleted with one whose file is still there. Both write only into temporary folders.
 */
#include "desktop/text_atlas.h"

#ifdef SKYDIVE_HAS_DESKTOP

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/services/temp_folder.h"

namespace {

// The interface font is read once when opened: sizes made later need neither the file nor
// its folder (a package update may replace the file under a running game).
TEST(Font, SizesAreMadeAfterTheFileIsGoneWithTheSameGlyphs) {
  testing_support::TempFolder folder;
  const std::filesystem::path copy = folder.path() / "font.ttf";
  std::filesystem::copy_file(SKYDIVE_FONT_FILE, copy);
  std::string error;
  std::unique_ptr<desktop::Font> reference = desktop::Font::Open(SKYDIVE_FONT_FILE, error);
  ASSERT_TRUE(reference) << error;
  std::unique_ptr<desktop::Font> font = desktop::Font::Open(copy.string(), error);
  ASSERT_TRUE(font) << error;
  // The copy goes before the first call of Glyphs, so no size can have been made while it was
  // there.
  std::filesystem::remove(copy);
  for (float size : {14.0f, 30.0f}) {
    const desktop::GlyphSet& made = font->Glyphs(size);
    const desktop::GlyphSet& expected = reference->Glyphs(size);
    EXPECT_TRUE(made.glyphs['A'].present) << size;
    EXPECT_GT(made.glyphs['A'].advance, 0) << size;
    EXPECT_EQ(made.width, expected.width) << size;
    EXPECT_EQ(made.lineSkip, expected.lineSkip) << size;
    // Compared inside EXPECT_TRUE, so a failure does not print the whole atlas.
    EXPECT_TRUE(made.alpha == expected.alpha) << "the atlas at " << size << " px differs";
    // Two blank atlases would be equal too, so at least one pixel must be drawn.
    EXPECT_TRUE(std::any_of(made.alpha.begin(), made.alpha.end(), [](uint8_t a) { return a > 0; }));
  }
}

TEST(Font, AFileThatIsMissingOrNoFontIsRefusedWithItsName) {
  testing_support::TempFolder folder;
  const std::filesystem::path junk = folder.path() / "junk.ttf";
  std::ofstream(junk) << "not a font";
  const std::filesystem::path missing = folder.path() / "missing.ttf";
  // Three ways to fail: a file with the wrong content, no file, and a folder.
  for (const std::filesystem::path& path : {junk, missing, folder.path()}) {
    std::string error;
    EXPECT_EQ(desktop::Font::Open(path.string(), error), nullptr) << path;
    EXPECT_NE(error.find("cannot open the font " + path.string()), std::string::npos) << error;
  }
}

}  // namespace

#endif
