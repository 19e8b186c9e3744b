// Images for the tests, made and encoded by the image library itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace mor::testing {

// A w x h image of `bands` 8-bit channels, pixel(x, y, channel) each, encoded
// by the named saver ("pngsave_buffer", "jpegsave_buffer", ...), with an EXIF
// orientation when one is given.
std::string encode_image(int w, int h, int bands, const std::function<int(int, int, int)>& pixel, const char* saver,
                         int orientation = 0);

// An RGB image of a fixed pattern.
std::string patterned_image(int w, int h, const char* saver, int orientation = 0);

// A PNG that has its header (a width and a height) and the start of its
// compressed data, but no pixels.
std::string header_only_png(uint32_t w, uint32_t h);

struct ImageShape {
  int width = 0;
  int height = 0;
  int bands = 0;
};
// The size of a JPEG as decoded.
ImageShape jpeg_shape(const std::string& jpeg);

}  // namespace mor::testing
