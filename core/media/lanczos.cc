/*
 * Works out, for each axis, which input pixels feed each output pixel and with what weight, then
 * applies the two tables in turn. The passes meet in a float buffer of input width and output
 * height, so rounding happens once, at the end. The first pass must be complete before the second
 * reads the buffer, which the join in over_rows ensures.
 */
#include "core/media/lanczos.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace mor {

namespace {

double lanczos3(double x) {
  // The formula would divide zero by zero here; 1 is its limit.
  if (x == 0) return 1;
  if (std::fabs(x) >= 3) return 0;
  const double px = M_PI * x;
  return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

// For each output position, the first input index and the weights from there on.
struct Taps {
  std::vector<uint32_t> first;
  std::vector<uint32_t> count;
  std::vector<std::vector<float>> weights;
};

Taps taps_for(uint32_t in, uint32_t out) {
  Taps t;
  t.first.resize(out);
  t.count.resize(out);
  t.weights.resize(out);
  const double scale = double(in) / out;
  const double stretch = std::max(1.0, scale);  // the kernel widens only when reducing
  const double support = 3 * stretch;
  for (uint32_t o = 0; o < out; ++o) {
    // Lines up pixel centres. Reducing 8 to 4 gives scale 2 and support 6, so output 0 is centred
    // at 0.5 and reaches from -6 to 7, clamped to 0 to 7.
    const double centre = (o + 0.5) * scale - 0.5;
    const int64_t lo = int64_t(std::floor(centre - support)), hi = int64_t(std::ceil(centre + support));
    const int64_t first = std::clamp<int64_t>(lo, 0, in - 1), last = std::clamp<int64_t>(hi, 0, in - 1);
    std::vector<double> w(size_t(last - first + 1), 0.0);
    double total = 0;
    for (int64_t i = lo; i <= hi; ++i) {
      const double k = lanczos3((double(i) - centre) / stretch);
      w[size_t(std::clamp<int64_t>(i, 0, in - 1) - first)] += k;  // beyond an edge counts as the edge
      total += k;
    }
    t.first[o] = uint32_t(first);
    t.count[o] = uint32_t(w.size());
    t.weights[o].resize(w.size());
    // Dividing by the total makes the weights sum to one, so a flat area keeps its value.
    for (size_t k = 0; k < w.size(); ++k) t.weights[o][k] = float(w[k] / total);
  }
  return t;
}

template <class F>
void over_rows(uint32_t rows, F&& work) {
  const uint32_t threads = std::clamp<uint32_t>(std::thread::hardware_concurrency(), 1, 8);
  // Rounded up so that no row is left over: 10 rows on 4 threads run as 3, 3, 3 and 1. The ranges
  // do not overlap, so work needs no lock if it writes only to its own rows.
  const uint32_t per = (rows + threads - 1) / threads;
  std::vector<std::thread> pool;
  for (uint32_t start = 0; start < rows; start += per)
    pool.emplace_back([&, start] { work(start, std::min(rows, start + per)); });
  for (auto& t : pool) t.join();
}

// Down first, so the long pass runs over whole rows (which vectorises), then
// across the few rows that are left.
template <int B>
std::vector<unsigned char> resize_bands(const unsigned char* in, uint32_t w, uint32_t h, uint32_t ow, uint32_t oh) {
  const Taps across = taps_for(w, ow), down = taps_for(h, oh);
  const size_t row_len = size_t(w) * B;
  std::vector<float> mid(row_len * oh);
  over_rows(oh, [&](uint32_t from, uint32_t to) {
    for (uint32_t y = from; y < to; ++y) {
      float* acc = mid.data() + size_t(y) * row_len;
      for (uint32_t k = 0; k < down.count[y]; ++k) {
        const float wt = down.weights[y][k];
        const unsigned char* src = in + size_t(down.first[y] + k) * row_len;
        for (size_t i = 0; i < row_len; ++i) acc[i] += wt * float(src[i]);
      }
    }
  });
  std::vector<unsigned char> out(size_t(ow) * oh * B);
  over_rows(oh, [&](uint32_t from, uint32_t to) {
    for (uint32_t y = from; y < to; ++y) {
      const float* row = mid.data() + size_t(y) * row_len;
      unsigned char* dst = out.data() + size_t(y) * ow * B;
      for (uint32_t x = 0; x < ow; ++x) {
        float sum[B] = {};
        const float* src = row + size_t(across.first[x]) * B;
        const float* wt = across.weights[x].data();
        for (uint32_t k = 0; k < across.count[x]; ++k)
          for (int c = 0; c < B; ++c) sum[c] += wt[k] * src[k * B + c];
        // The kernel has negative lobes, so a sum near a sharp edge can leave 0 to 255 and would
        // wrap without the clamp.
        for (int c = 0; c < B; ++c) dst[x * B + c] = static_cast<unsigned char>(std::clamp(std::lround(sum[c]), 0L, 255L));
      }
    }
  });
  return out;
}

}  // namespace

std::vector<unsigned char> lanczos3_resize(const unsigned char* pixels, uint32_t w, uint32_t h, int bands,
                                           uint32_t out_w, uint32_t out_h) {
  // Callers must pass 3 or 4 bands, as anything but 3 is read as 4.
  if (bands == 3) return resize_bands<3>(pixels, w, h, out_w, out_h);
  return resize_bands<4>(pixels, w, h, out_w, out_h);
}

}  // namespace mor
