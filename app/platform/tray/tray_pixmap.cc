/*
 * Draws the icon in code: a coloured disc with a white ridge, as straight-alpha ARGB bytes. Each
 * pixel is sampled on a 4 by 4 grid in unit coordinates, so one shape serves every size. The share
 * of samples in the disc gives the alpha, and the ridge's share of those gives the whiteness.
 */
#include "app/platform/tray/tray_pixmap.h"

#include <array>
#include <cmath>

namespace mor::app {

namespace {

struct Point {
  double x, y;
};

// The ridge, in a unit square with y downwards.
constexpr std::array<Point, 6> kRidge = {
    {{0.12, 0.74}, {0.38, 0.30}, {0.53, 0.52}, {0.66, 0.38}, {0.88, 0.74}, {0.12, 0.74}}};
constexpr std::array<double, 3> kDisc = {0.18, 0.42, 0.58};  // red, green, blue
constexpr int kSamples = 4;                                  // per axis and pixel

bool in_disc(Point p) { return std::hypot(p.x - 0.5, p.y - 0.5) <= 0.48; }

// Even-odd test: each edge crossed to the right of p flips the result. Level edges, the repeated
// end point's included, fail the first condition, so the division never meets zero.
bool in_ridge(Point p) {
  bool inside = false;
  for (size_t i = 0, j = kRidge.size() - 1; i < kRidge.size(); j = i++) {
    const Point a = kRidge[i], b = kRidge[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

std::uint8_t byte(double unit) { return static_cast<std::uint8_t>(std::lround(unit * 255.0)); }

}  // namespace

TrayPixmap draw_moraine_pixmap(int size) {
  TrayPixmap pixmap{size, size, {}};
  pixmap.argb.reserve(static_cast<size_t>(size) * size * 4);
  for (int row = 0; row < size; ++row) {
    for (int col = 0; col < size; ++col) {
      int disc = 0, ridge = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          Point p{(col + (sx + 0.5) / kSamples) / size, (row + (sy + 0.5) / kSamples) / size};
          if (!in_disc(p)) continue;
          ++disc;
          if (in_ridge(p)) ++ridge;
        }
      }
      // Straight (not premultiplied) alpha: the colour of what is covered.
      double white = disc == 0 ? 0.0 : static_cast<double>(ridge) / disc;
      pixmap.argb.push_back(byte(static_cast<double>(disc) / (kSamples * kSamples)));
      for (double channel : kDisc) pixmap.argb.push_back(disc == 0 ? 0 : byte(white + (1.0 - white) * channel));
    }
  }
  return pixmap;
}

std::vector<TrayPixmap> moraine_tray_pixmaps() {
  return {draw_moraine_pixmap(16), draw_moraine_pixmap(22), draw_moraine_pixmap(32), draw_moraine_pixmap(48)};
}

}  // namespace mor::app
