/*
 * Makes encoded images for tests and reads back the shape of a JPEG. Ordinary images are computed
 * pixel by pixel and encoded by libvips, while header_only_png puts a PNG together by hand from
 * words, chunks and checksums, so that its stated size need not match any pixels.
 */
#include "core/testing/test_images.h"

#include <gtest/gtest.h>
#include <vips/vips.h>

#include <vector>

namespace mor::testing {

namespace {

// PNG stores numbers with the high byte first, so the bytes are swapped on a little-endian
// machine.
uint32_t be32(uint32_t v) { return __builtin_bswap32(v); }

uint32_t crc32(const std::string& bytes) {
  uint32_t crc = 0xffffffffu;
  for (unsigned char b : bytes) {
    crc ^= b;
    // 0 - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the constant is mixed
    // in only for a set bit.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string word(uint32_t v) {
  uint32_t big = be32(v);
  return std::string(reinterpret_cast<char*>(&big), 4);
}

}  // namespace

std::string encode_image(int w, int h, int bands, const std::function<int(int, int, int)>& pixel, const char* saver,
                         int orientation) {
  VIPS_INIT("moraine-test");
  std::vector<unsigned char> data(size_t(w) * h * bands);
  // Bands lie side by side within a pixel: for w = 4 and 3 bands, x = 2, y = 1, c = 1 goes to (1 *
  // 4 + 2) * 3 + 1 = 19.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < bands; ++c) data[(size_t(y) * w + x) * bands + c] = static_cast<unsigned char>(pixel(x, y, c));
  VipsImage* img = vips_image_new_from_memory_copy(data.data(), data.size(), w, h, bands, VIPS_FORMAT_UCHAR);
  // With 0 no orientation is set on the image.
  if (orientation) vips_image_set_int(img, VIPS_META_ORIENTATION, orientation);
  void* buf = nullptr;
  size_t len = 0;
  const std::string name = saver;
  int rc = -1;
  if (name == "pngsave_buffer") rc = vips_pngsave_buffer(img, &buf, &len, nullptr);
  else if (name == "jpegsave_buffer") rc = vips_jpegsave_buffer(img, &buf, &len, nullptr);
  else if (name == "gifsave_buffer") rc = vips_gifsave_buffer(img, &buf, &len, nullptr);
  else if (name == "webpsave_buffer") rc = vips_webpsave_buffer(img, &buf, &len, nullptr);
  else if (name == "tiffsave_buffer") rc = vips_tiffsave_buffer(img, &buf, &len, nullptr);
  else if (name == "magicksave_bmp_buffer") rc = vips_magicksave_buffer(img, &buf, &len, "format", "bmp", nullptr);
  else ADD_FAILURE() << "no saver " << name;
  g_object_unref(img);
  EXPECT_EQ(rc, 0) << vips_error_buffer();
  std::string out(static_cast<char*>(buf), len);
  // The encoded bytes were allocated by libvips and are copied into out first, so they can be
  // released here.
  g_free(buf);
  return out;
}

std::string patterned_image(int w, int h, const char* saver, int orientation) {
  // Each band differs: at x = 1, y = 2 the values are 13, 63 and 113.
  return encode_image(w, h, 3, [](int x, int y, int c) { return (x * 7 + y * 3 + c * 50) % 256; }, saver,
                      orientation);
}

std::string header_only_png(uint32_t w, uint32_t h) {
  auto chunk = [](const std::string& type, const std::string& body) {
    // The length counts the body alone, but the checksum covers type and body.
    return word(static_cast<uint32_t>(body.size())) + type + body + word(crc32(type + body));
  };
  // Lengths are given because these strings may hold zero bytes, which would otherwise end them.
  // The IDAT body stays four bytes however large w and h are.
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", word(w) + word(h) + std::string("\x08\x02\x00\x00\x00", 5)) +
         chunk("IDAT", std::string("\x78\x9c\x62\x00", 4)) + chunk("IEND", "");
}

ImageShape jpeg_shape(const std::string& jpeg) {
  VIPS_INIT("moraine-test");
  VipsImage* img = nullptr;
  // The image may still read from the caller's bytes, so it is released before returning.
  if (vips_jpegload_buffer(const_cast<char*>(jpeg.data()), jpeg.size(), &img, nullptr) != 0) return {};
  ImageShape shape{vips_image_get_width(img), vips_image_get_height(img), vips_image_get_bands(img)};
  g_object_unref(img);
  return shape;
}

}  // namespace mor::testing
