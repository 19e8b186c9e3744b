// The image library behind thumbnails (libvips), opened when the first
// thumbnail is made rather than at program start: linked, it and the
// libraries it brings (some thirty decoders and their own dependencies) are
// loaded and bound before the program's first line runs, lengthening every start.
#pragma once

#include <vips/vips.h>

namespace mor {

// The calls thumbnails make, each typed as the library's header declares it.
#define MOR_VIPS_CALLS(X)                                                                                      \
  X(vips_version) X(vips_init) X(vips_cache_set_max) X(vips_operation_block_set)                 \
  X(vips_pngload_buffer) X(vips_jpegload_buffer) X(vips_gifload_buffer) X(vips_webpload_buffer)                \
  X(vips_magickload_buffer) X(vips_image_get_interpretation) X(vips_colourspace) X(vips_cast_uchar)            \
  X(vips_image_hasalpha) X(vips_extract_band) X(vips_error_clear) X(vips_image_get_width)                      \
  X(vips_image_get_height) X(vips_image_get_orientation) X(vips_image_write_to_memory)                         \
  X(vips_image_new_from_memory) X(vips_jpegsave_buffer)

struct VipsLibrary {
// NOLINTNEXTLINE(bugprone-macro-parentheses): the second `name` is the member's name.
#define MOR_VIPS_FIELD(name) decltype(&::name) name = nullptr;
  MOR_VIPS_CALLS(MOR_VIPS_FIELD)
#undef MOR_VIPS_FIELD
};

// Opened and started once (the ABI checked as the header's VIPS_INIT checks it);
// null when the library cannot be opened or started, which makes no thumbnail.
const VipsLibrary* vips_library();

}  // namespace mor
