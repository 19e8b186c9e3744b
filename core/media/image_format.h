// Recognising the five image formats that get thumbnails, by their leading
// bytes alone (the published signatures; BMP by its file header too).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace mor {

enum class ImageFormat { Png, Jpeg, Gif, Webp, Bmp };

// How many leading bytes the recognition looks at.
inline constexpr size_t kImageSignatureBytes = 32;

std::optional<ImageFormat> sniff_image_format(std::string_view lead);
std::string_view image_format_mime(ImageFormat format);

// A BMP's width and height from its header (the height's sign only says which
// way the rows run); none when the header cannot say.
struct PixelSize {
  uint64_t width = 0;
  uint64_t height = 0;
};
std::optional<PixelSize> bmp_header_size(std::string_view lead);

}  // namespace mor
