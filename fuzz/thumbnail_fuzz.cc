// An attachment's bytes as thumbnails read them: the format by its leading
// bytes, the size from its header before any decoding, then the decoder of
// that one format and our resampler. Any bytes give a thumbnail or none.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/media/image_format.h"
#include "core/media/thumbnail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)mor::sniff_image_format(bytes);
  (void)mor::bmp_header_size(bytes);
  if (auto thumb = mor::make_thumbnail(bytes)) {
    if (thumb->jpeg.empty() || thumb->thumb_w == 0 || thumb->thumb_h == 0) {
      std::fprintf(stderr, "a thumbnail without pixels\n");
      std::abort();
    }
  }
  return 0;
}
