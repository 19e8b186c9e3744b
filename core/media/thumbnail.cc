#include "core/media/thumbnail.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <semaphore>

#include "core/media/image_format.h"
#include "core/media/lanczos.h"
#include "core/media/vips_library.h"

namespace mor {

namespace {

std::counting_semaphore<2> decoders(2);

struct Image {
  VipsImage* p = nullptr;
  Image() = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  ~Image() { reset(); }
  void reset() {
    if (p) g_object_unref(p);
    p = nullptr;
  }
  // Replaces the held image with the result of an operation that wrote into
  // `next` (taken by reference: it is read only after the call has run).
  bool take(int rc, VipsImage*& next) {
    if (rc != 0) {
      if (next) g_object_unref(next);
      return false;
    }
    if (p) g_object_unref(p);
    p = next;
    return true;
  }
};

using BufferLoader = int (*)(void* buf, size_t len, VipsImage** out, ...);

BufferLoader loader_of(const VipsLibrary& lib, ImageFormat format) {
  switch (format) {
    case ImageFormat::Png: return lib.vips_pngload_buffer;
    case ImageFormat::Jpeg: return lib.vips_jpegload_buffer;
    case ImageFormat::Gif: return lib.vips_gifload_buffer;
    case ImageFormat::Webp: return lib.vips_webpload_buffer;
    case ImageFormat::Bmp: return lib.vips_magickload_buffer;  // only after our own check of the BMP header
  }
  return nullptr;
}

// The format's own loader, header only until pixels are asked for; a cut-off image fails.
bool open_image(const VipsLibrary& lib, ImageFormat format, std::string_view bytes, Image& out) {
  VipsImage* img = nullptr;
  int rc = loader_of(lib, format)(const_cast<char*>(bytes.data()), bytes.size(), &img, "access", VIPS_ACCESS_SEQUENTIAL,
                             "fail_on", VIPS_FAIL_ON_TRUNCATED, nullptr);
  return out.take(rc, img);
}

bool swaps_axes(int orientation) { return orientation >= 5 && orientation <= 8; }

// The eight EXIF orientations, applied to w x h pixels: 2 mirror, 3 half
// turn, 4 flip, 5 transpose, 6 quarter turn clockwise, 7 transverse, 8 three
// quarters.
std::vector<unsigned char> orient(const std::vector<unsigned char>& in, uint32_t w, uint32_t h, int bands,
                                  int orientation) {
  if (orientation == 1) return in;
  const uint32_t ow = swaps_axes(orientation) ? h : w, oh = swaps_axes(orientation) ? w : h;
  std::vector<unsigned char> out(in.size());
  for (uint32_t y = 0; y < oh; ++y)
    for (uint32_t x = 0; x < ow; ++x) {
      uint32_t sx = x, sy = y;
      switch (orientation) {
        case 2: sx = w - 1 - x; break;
        case 3: sx = w - 1 - x, sy = h - 1 - y; break;
        case 4: sy = h - 1 - y; break;
        case 5: sx = y, sy = x; break;
        case 6: sx = y, sy = h - 1 - x; break;
        case 7: sx = w - 1 - y, sy = h - 1 - x; break;
        case 8: sx = w - 1 - y, sy = x; break;
        default: break;
      }
      std::copy_n(&in[(size_t(sy) * w + sx) * bands], bands, &out[(size_t(y) * ow + x) * bands]);
    }
  return out;
}

// 8-bit sRGB, with an alpha band only when the image has one: grey
// replicated, deeper channels scaled. Gives the number of bands (3 or 4).
int to_srgb8(const VipsLibrary& lib, Image& img) {
  VipsImage* next = nullptr;
  if (lib.vips_image_get_interpretation(img.p) != VIPS_INTERPRETATION_sRGB || img.p->BandFmt != VIPS_FORMAT_UCHAR)
    if (!img.take(lib.vips_colourspace(img.p, &next, VIPS_INTERPRETATION_sRGB, nullptr), next)) return 0;
  if (img.p->BandFmt != VIPS_FORMAT_UCHAR && !img.take(lib.vips_cast_uchar(img.p, &next, nullptr), next)) return 0;
  const int want = lib.vips_image_hasalpha(img.p) ? 4 : 3;
  if (img.p->Bands > want && !img.take(lib.vips_extract_band(img.p, &next, 0, "n", want, nullptr), next)) return 0;
  return img.p->Bands == want ? want : 0;
}

uint64_t sample_bytes(VipsBandFormat format) {
  switch (format) {
    case VIPS_FORMAT_UCHAR:
    case VIPS_FORMAT_CHAR: return 1;
    case VIPS_FORMAT_USHORT:
    case VIPS_FORMAT_SHORT: return 2;
    case VIPS_FORMAT_DOUBLE:
    case VIPS_FORMAT_COMPLEX: return 8;
    case VIPS_FORMAT_DPCOMPLEX: return 16;
    default: return 4;
  }
}

}  // namespace

ThumbnailOutcome render_thumbnail_pixels(std::string_view bytes) {
  ThumbnailOutcome out;
  auto format = sniff_image_format(bytes.substr(0, kImageSignatureBytes));
  if (!format) return out;
  // The BMP loader reads its header itself; ours is checked first.
  if (*format == ImageFormat::Bmp) {
    auto size = bmp_header_size(bytes.substr(0, kImageSignatureBytes));
    if (!size || size->width == 0 || size->height == 0 || size->width * size->height > kLargestImagePixels) {
      out.refusal = ThumbnailRefusal::TooLarge;
      return out;
    }
  }
  const VipsLibrary* opened = vips_library();
  if (!opened) {
    out.refusal = ThumbnailRefusal::Undecodable;
    return out;
  }
  const VipsLibrary& lib = *opened;
  decoders.acquire();
  struct Release {
    ~Release() { decoders.release(); }
  } release;

  out.refusal = ThumbnailRefusal::Undecodable;
  Image img;
  if (!open_image(lib, *format, bytes, img)) {
    lib.vips_error_clear();
    return out;
  }
  const uint64_t w = static_cast<uint64_t>(lib.vips_image_get_width(img.p));
  const uint64_t h = static_cast<uint64_t>(lib.vips_image_get_height(img.p));
  if (w == 0 || h == 0 || w * h > kLargestImagePixels ||
      w * h * static_cast<uint64_t>(img.p->Bands) * sample_bytes(img.p->BandFmt) > kDecodeMemoryLimit) {
    out.refusal = ThumbnailRefusal::TooLarge;
    return out;
  }
  int orientation = lib.vips_image_get_orientation(img.p);
  if (orientation < 1 || orientation > 8) orientation = 1;
  const uint32_t shown_w = static_cast<uint32_t>(swaps_axes(orientation) ? h : w);
  const uint32_t shown_h = static_cast<uint32_t>(swaps_axes(orientation) ? w : h);
  auto [tw, th] = thumbnail_size(shown_w, shown_h);

  const int bands = to_srgb8(lib, img);
  if (!bands) {
    lib.vips_error_clear();
    return out;
  }
  // Decoded whole, then scaled before it is turned: the filter is separable,
  // so the result is the same as turning first, and only the small image is turned.
  size_t length = 0;
  std::unique_ptr<unsigned char, decltype(&g_free)> decoded(
      static_cast<unsigned char*>(lib.vips_image_write_to_memory(img.p, &length)), g_free);
  if (!decoded || length != size_t(w) * h * bands) {
    lib.vips_error_clear();
    return out;
  }
  img.reset();  // the decoder's own buffers go before the scaling starts
  const uint32_t scaled_w = swaps_axes(orientation) ? th : tw;
  const uint32_t scaled_h = swaps_axes(orientation) ? tw : th;
  std::vector<unsigned char> scaled =
      (scaled_w != w || scaled_h != h)
          ? lanczos3_resize(decoded.get(), uint32_t(w), uint32_t(h), bands, scaled_w, scaled_h)
          : std::vector<unsigned char>(decoded.get(), decoded.get() + length);
  decoded.reset();
  std::vector<unsigned char> upright = orient(scaled, scaled_w, scaled_h, bands, orientation);
  ThumbnailPixels pixels{bands == 4 ? flatten_on_white(upright.data(), size_t(tw) * th) : std::move(upright), tw, th,
                         shown_w, shown_h};
  out.pixels = std::move(pixels);
  return out;
}

std::optional<Thumbnail> make_thumbnail(std::string_view bytes) {
  ThumbnailOutcome rendered = render_thumbnail_pixels(bytes);
  if (!rendered.pixels) return std::nullopt;
  const ThumbnailPixels& px = *rendered.pixels;
  const VipsLibrary& lib = *vips_library();  // opened by the rendering
  Image img;
  img.p = lib.vips_image_new_from_memory(px.rgb.data(), px.rgb.size(), int(px.thumb_w), int(px.thumb_h), 3,
                                     VIPS_FORMAT_UCHAR);
  if (!img.p) {
    lib.vips_error_clear();
    return std::nullopt;
  }
  void* buffer = nullptr;
  size_t length = 0;
  if (lib.vips_jpegsave_buffer(img.p, &buffer, &length, "Q", kThumbnailQuality, "interlace", FALSE, "strip", TRUE,
                           nullptr) != 0) {
    lib.vips_error_clear();
    return std::nullopt;
  }
  Thumbnail thumb{std::string(static_cast<const char*>(buffer), length), px.thumb_w, px.thumb_h, px.width, px.height};
  g_free(buffer);
  return thumb;
}

}  // namespace mor
