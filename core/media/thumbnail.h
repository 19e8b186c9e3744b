// Image thumbnails: decoded by the one loader of the recognised format, turned
// upright by the EXIF orientation, scaled with Lanczos3 to fit 640 x 640,
// laid on white and encoded as a baseline JPEG of quality 85.
//
// Only PNG, JPEG, GIF, WebP and BMP reach a decoder (nothing else is ever
// handed to the image library), the pixel limit is read from the header
// before anything is decoded, and at most two images decode at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mor {

inline constexpr uint32_t kThumbnailEdge = 640;
inline constexpr uint64_t kLargestImagePixels = 120'000'000;
inline constexpr uint64_t kDecodeMemoryLimit = 805'306'368;
inline constexpr int kThumbnailQuality = 85;

struct Thumbnail {
  std::string jpeg;
  uint32_t thumb_w = 0;
  uint32_t thumb_h = 0;
  uint32_t width = 0;   // as displayed, after the orientation
  uint32_t height = 0;
};

// Never fails with an error: an unknown format, a damaged or oversized image
// or a failed encoding all give nothing.
std::optional<Thumbnail> make_thumbnail(std::string_view bytes);

// The steps under make_thumbnail, for tests.
enum class ThumbnailRefusal { NotAnImage, TooLarge, Undecodable, NotEncoded };

struct ThumbnailPixels {
  std::vector<unsigned char> rgb;  // thumb_w x thumb_h, 8-bit RGB, flattened on white
  uint32_t thumb_w = 0;
  uint32_t thumb_h = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct ThumbnailOutcome {
  std::optional<ThumbnailPixels> pixels;
  ThumbnailRefusal refusal = ThumbnailRefusal::NotAnImage;  // when there are no pixels
};
ThumbnailOutcome render_thumbnail_pixels(std::string_view bytes);

// The size a W x H image is shown at: unchanged within 640 x 640, else the
// longer edge 640 and the shorter in proportion (rounded half away from zero,
// at least 1).
std::pair<uint32_t, uint32_t> thumbnail_size(uint32_t width, uint32_t height);

// (c * a + (255 - a) * 255) / 255 for each channel, rounded down.
std::vector<unsigned char> flatten_on_white(const unsigned char* rgba, size_t pixels);

}  // namespace mor
