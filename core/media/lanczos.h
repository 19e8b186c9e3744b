// A separable Lanczos3 resampler for 8-bit interleaved pixels: one pass
// down, one pass across, each output pixel the normalised sum of the input
// pixels within three of its own widths (scaled by the reduction), the edges
// extended. Rows are shared out over a few threads.
#pragma once

#include <cstdint>
#include <vector>

namespace mor {

// `pixels` holds w x h pixels of `bands` channels; gives out_w x out_h.
std::vector<unsigned char> lanczos3_resize(const unsigned char* pixels, uint32_t w, uint32_t h, int bands,
                                           uint32_t out_w, uint32_t out_h);

}  // namespace mor
