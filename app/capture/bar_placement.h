// Where the capture bar opens and how tall the page may make it. Placement
// works in physical screen pixels on whole monitor rectangles (not work
// areas): centred horizontally on the monitor under the cursor, 18 % of the
// monitor's height below its top edge.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace mor::app {

struct ScreenRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

struct ScreenPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

struct WindowSize {
  int32_t width = 0;
  int32_t height = 0;
};

// Truncates toward zero and limits to the 32-bit range; NaN gives 0.
int32_t to_screen_coordinate(double value);

// The monitor whose rectangle holds the point (left and top edges inside,
// right and bottom outside); none when the point is on no monitor.
std::optional<ScreenRect> monitor_at(std::span<const ScreenRect> monitors, ScreenPoint point);

// The bar's top-left corner. None when the cursor, its monitor or the
// window's size is unknown: the caller then centres the window instead.
std::optional<ScreenPoint> capture_bar_position(std::optional<std::pair<double, double>> cursor,
                                                std::span<const ScreenRect> monitors,
                                                std::optional<WindowSize> window);

// capture_window_resize: width 680, the asked height limited to 120..560
// (logical pixels; a height that is no number gives the least).
inline constexpr double kCaptureBarWidth = 680;
inline constexpr double kCaptureBarMinHeight = 120;
inline constexpr double kCaptureBarMaxHeight = 560;

struct LogicalSize {
  double width = 0;
  double height = 0;
  bool operator==(const LogicalSize&) const = default;
};

LogicalSize capture_bar_size(double asked_height);

}  // namespace mor::app
