/*
 * Pure arithmetic behind the thumbnail: one function derives the output size from the source size,
 * the other blends RGBA pixels into RGB, and neither keeps state.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/media/thumbnail.h"

namespace mor {

std::pair<uint32_t, uint32_t> thumbnail_size(uint32_t width, uint32_t height) {
  if (width <= kThumbnailEdge && height <= kThumbnailEdge) return {width, height};
  const double r = static_cast<double>(kThumbnailEdge) / static_cast<double>(std::max(width, height));
  auto edge = [r](uint32_t side) {
    // For 900 x 300, 300 * 640 / 900 = 213.33 gives 213; for 10000 x 1, 0.064 rounds to 0 and is
    // lifted to 1.
    double scaled = std::round(static_cast<double>(side) * r);  // half away from zero
    scaled = std::clamp(scaled, 0.0, static_cast<double>(std::numeric_limits<uint32_t>::max()));
    return std::max<uint32_t>(1, static_cast<uint32_t>(scaled));
  };
  return {edge(width), edge(height)};
}

std::vector<unsigned char> flatten_on_white(const unsigned char* rgba, size_t pixels) {
  std::vector<unsigned char> rgb(pixels * 3);
  for (size_t i = 0; i < pixels; ++i) {
    const unsigned a = rgba[i * 4 + 3];
    for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = static_cast<unsigned char>((rgba[i * 4 + c] * a + (255 - a) * 255) / 255);
  }
  return rgb;
}

}  // namespace mor
