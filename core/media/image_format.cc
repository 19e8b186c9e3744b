/*
 * Recognises image formats by comparing leading bytes, and for BMP by checking header fields as
 * well. Length checks come before the reads at fixed offsets, so short input gives no format.
 */
#include "core/media/image_format.h"

#include <cstring>

namespace mor {

namespace {

// Assembles bytes by hand, so the machine's byte order does not matter; unsigned char keeps bytes
// from 0x80 up from being sign-extended. The caller makes sure four bytes exist at `at`.
uint32_t le32(std::string_view b, size_t at) {
  auto u = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])); };
  return u(0) | (u(1) << 8) | (u(2) << 16) | (u(3) << 24);
}
uint16_t le16(std::string_view b, size_t at) {
  auto u = [&](size_t i) { return static_cast<uint16_t>(static_cast<unsigned char>(b[at + i])); };
  return static_cast<uint16_t>(u(0) | (u(1) << 8));
}

bool starts(std::string_view b, std::string_view sig, size_t at = 0) {
  return b.size() >= at + sig.size() && b.substr(at, sig.size()) == sig;
}

// "BM" alone starts many texts: the DIB header must also be one of the known
// sizes, with one plane and a usual bit depth.
bool is_bmp(std::string_view b) {
  if (!starts(b, "BM") || b.size() < 26) return false;
  uint32_t dib = le32(b, 14);
  // This short header has 16-bit dimensions, which puts the plane count at 22; the longer ones
  // have 32-bit dimensions and put it at 26.
  if (dib == 12) return b.size() >= 26 && le16(b, 22) == 1;
  if (dib != 40 && dib != 52 && dib != 56 && dib != 64 && dib != 108 && dib != 124) return false;
  if (b.size() < 30 || le16(b, 26) != 1) return false;
  uint16_t bits = le16(b, 28);
  return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

std::optional<ImageFormat> sniff_image_format(std::string_view b) {
  if (starts(b, "\x89PNG\r\n\x1a\n")) return ImageFormat::Png;
  if (starts(b, "\xff\xd8\xff")) return ImageFormat::Jpeg;
  if (starts(b, "GIF87a") || starts(b, "GIF89a")) return ImageFormat::Gif;
  // RIFF is a container for other formats too, so the type after the 4-byte size decides.
  if (starts(b, "RIFF") && starts(b, "WEBP", 8)) return ImageFormat::Webp;
  if (is_bmp(b)) return ImageFormat::Bmp;
  return std::nullopt;
}

std::string_view image_format_mime(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png: return "image/png";
    case ImageFormat::Jpeg: return "image/jpeg";
    case ImageFormat::Gif: return "image/gif";
    case ImageFormat::Webp: return "image/webp";
    case ImageFormat::Bmp: return "image/bmp";
  }
  return "application/octet-stream";
}

std::optional<PixelSize> bmp_header_size(std::string_view b) {
  if (!is_bmp(b)) return std::nullopt;
  if (le32(b, 14) == 12) return PixelSize{le16(b, 18), le16(b, 20)};
  auto width = static_cast<int32_t>(le32(b, 18));
  auto height = static_cast<int32_t>(le32(b, 22));
  if (width <= 0 || height == 0 || height == INT32_MIN) return PixelSize{0, 0};
  // Widened to 64 bits before the sign is dropped: -600 gives 600.
  return PixelSize{static_cast<uint64_t>(width), static_cast<uint64_t>(height < 0 ? -int64_t(height) : height)};
}

}  // namespace mor
