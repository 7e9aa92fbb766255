/*
 * Decodes an encoded picture in memory into RGBA bytes, in stages that go from cheap to costly:
 * length, header, size limits, then pixels. Each failing stage writes `*error` and returns
 * nullopt, so `error` must not be null.
 */
#include "platform/services/pictures.h"

#include <fmt/format.h>
#include <stb_image.h>

#include <climits>
#include <cstring>

namespace platform {

std::optional<DecodedPicture> DecodePicture(std::string_view bytes, const PictureLimits& limits,
                                            std::string* error) {
  // stb_image takes the length as an int, so a longer buffer could not be described to it.
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) {
    *error = bytes.empty() ? "the picture is empty" : "the picture is too long";
    return std::nullopt;
  }
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int width = 0;
  int height = 0;
  int channels = 0;
  if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0) {
    *error = fmt::format("not a picture ({})", stbi_failure_reason());
    return std::nullopt;
  }
  if (width <= 0 || height <= 0 || width > limits.maxWidth || height > limits.maxHeight) {
    *error = fmt::format("the picture is {}x{} pixels, more than the limit of {}x{}", width,
                         height, limits.maxWidth, limits.maxHeight);
    return std::nullopt;
  }
  // The final 4 forces four channels whatever the file holds; `channels` receives the file's own
  // count and is not used.
  stbi_uc* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
  if (pixels == nullptr) {
    *error = fmt::format("the picture is damaged ({})", stbi_failure_reason());
    return std::nullopt;
  }
  DecodedPicture picture;
  picture.width = width;
  picture.height = height;
  // The cast comes first so the product is computed in size_t. A 2048x2048 picture takes
  // 16,777,216 bytes.
  picture.rgba.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
  stbi_image_free(pixels);
  return picture;
}

}  // namespace platform
