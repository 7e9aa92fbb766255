/*
 * Decodes small sample pictures and checks that oversized, empty, foreign and cut-off input is
 * refused with a reason.
 */
#include "platform/services/pictures.h"

#include <gtest/gtest.h>

#include "config/png_samples.h"

namespace platform {
namespace {

TEST(PicturesTest, APictureIsDecodedOnlyWithinItsLimits) {
  std::string error;
  auto tiny = DecodePicture(testing_support::kTinyPng, {}, &error);
  ASSERT_TRUE(tiny) << error;
  EXPECT_EQ(tiny->width, 2);
  EXPECT_EQ(tiny->height, 1);
  // 2 x 1 pixels at four bytes each; index 3 is the first pixel's alpha.
  ASSERT_EQ(tiny->rgba.size(), 8u);
  EXPECT_EQ(tiny->rgba[0], 0xff);
  EXPECT_EQ(tiny->rgba[3], 0xff);

  struct Case {
    std::string bytes;
    PictureLimits limits;
    const char* reason;
  };
  const Case cases[] = {
      {testing_support::kWidePng, {}, "3000x1 pixels"},
      {testing_support::kTinyPng, {1, 1}, "more than the limit of 1x1"},
      {"", {}, "empty"},
      {"plain text, no picture", {}, "not a picture"},
      {testing_support::kTinyPng.substr(0, 40), {}, "damaged"},
  };
  for (const Case& c : cases) {
    // Clearing the text keeps one case's reason from satisfying the next.
    error.clear();
    EXPECT_FALSE(DecodePicture(c.bytes, c.limits, &error)) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace platform
