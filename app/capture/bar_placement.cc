/*
 * Computes the capture bar's position and size from plain numbers, without asking the system for
 * anything. For the position, the cursor is turned into whole pixels, the monitor holding that
 * pixel is found, and the offsets are added to that monitor's corner. Sizing is separate and only
 * limits the height.
 */
#include "app/capture/bar_placement.h"

#include <cmath>
#include <limits>

namespace mor::app {

namespace {

constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kMax = std::numeric_limits<int32_t>::max();

int32_t clamp32(int64_t v) { return static_cast<int32_t>(v < kMin ? kMin : v > kMax ? kMax : v); }

}  // namespace

int32_t to_screen_coordinate(double value) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(kMin)) return static_cast<int32_t>(kMin);
  if (value >= static_cast<double>(kMax)) return static_cast<int32_t>(kMax);
  return static_cast<int32_t>(value);  // truncates toward zero
}

std::optional<ScreenRect> monitor_at(std::span<const ScreenRect> monitors, ScreenPoint point) {
  for (const ScreenRect& m : monitors) {
    // Added in 64 bits, as a large x plus the width could overflow 32.
    const int64_t right = int64_t{m.x} + m.width;
    const int64_t bottom = int64_t{m.y} + m.height;
    // With the far edges outside, monitors side by side share no pixel: x = 1920 is not on one
    // spanning 0 to 1920. Where rectangles overlap, the first in the list wins.
    if (point.x >= m.x && point.x < right && point.y >= m.y && point.y < bottom) return m;
  }
  return std::nullopt;
}

std::optional<ScreenPoint> capture_bar_position(std::optional<std::pair<double, double>> cursor,
                                                std::span<const ScreenRect> monitors,
                                                std::optional<WindowSize> window) {
  if (!cursor || !window) return std::nullopt;
  auto monitor = monitor_at(monitors, {to_screen_coordinate(cursor->first), to_screen_coordinate(cursor->second)});
  if (!monitor) return std::nullopt;
  // Sums in 64 bits, limited to the 32-bit range: no wrap on absurd sizes.
  const int64_t x = int64_t{monitor->x} + (int64_t{monitor->width} - window->width) / 2;
  // For a monitor at y = -1440 with height 1440, 259.2 truncates to 259 and the bar's top is at
  // -1181.
  const int64_t y = int64_t{monitor->y} + to_screen_coordinate(monitor->height * 0.18);
  return ScreenPoint{clamp32(x), clamp32(y)};
}

LogicalSize capture_bar_size(double asked_height) {
  double height = asked_height;
  if (!(height >= kCaptureBarMinHeight)) height = kCaptureBarMinHeight;  // NaN included
  if (height > kCaptureBarMaxHeight) height = kCaptureBarMaxHeight;
  return {kCaptureBarWidth, height};
}

}  // namespace mor::app
