// Decoding downloaded pictures (PNG, JPEG, ...) with stb_image, within size limits checked
// before any pixel is decoded.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct PictureLimits {
  int maxWidth = 2048;   // pixels
  int maxHeight = 2048;  // pixels
};

struct DecodedPicture {
  int width = 0;                     // pixels
  int height = 0;                    // pixels
  std::vector<unsigned char> rgba;   // width * height * 4 bytes, rows top to bottom
};

// The picture in `bytes`, or nullopt with `*error` saying why (not a picture, damaged, or
// larger than `limits`).
std::optional<DecodedPicture> DecodePicture(std::string_view bytes, const PictureLimits& limits,
                                            std::string* error);

}  // namespace platform
