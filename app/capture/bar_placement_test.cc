/*
 * Covers placement and sizing with fixed monitors and worked numbers, including negative
 * coordinates, cursors on an edge, missing inputs and values that are not finite. No real screen
 * or window is needed.
 */
#include "app/capture/bar_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace mor::app {
namespace {

// Two 1920 x 1080 monitors, the second to the left of the first, and a
// 2560 x 1440 one above the first.
const std::vector<ScreenRect> kMonitors = {
    {0, 0, 1920, 1080},
    {-1920, 0, 1920, 1080},
    {0, -1440, 2560, 1440},
};

// On a 1920 x 1080 monitor, a bar 680 wide leaves 1240, half of which is 620, and 18 % of 1080 is
// 194.4, cut to 194.
TEST(CaptureBarPlacement, CentredOnTheMonitorUnderTheCursor) {
  struct Case {
    std::pair<double, double> cursor;
    WindowSize window;
    ScreenPoint expected;
  };
  // The left monitor adds its own x, so -1920 + 620 = -1300. On the upper one, (2560 - 680) / 2 =
  // 940. A window of 2000 gives (1920 - 2000) / 2 = -40, so it sticks out equally on both sides.
  const Case cases[] = {
      {{0, 0}, {680, 160}, {620, 194}},
      {{1919.9, 1079.9}, {680, 160}, {620, 194}},
      {{-1920, 0}, {680, 160}, {-1300, 194}},
      {{-0.5, 500}, {680, 160}, {620, 194}},  // truncated toward zero: on the first monitor
      {{-1, 500}, {680, 160}, {-1300, 194}},
      {{100, -1}, {680, 160}, {940, -1181}},  // 1440 * 0.18 = 259.2
      {{0, 0}, {681, 160}, {619, 194}},       // (1920 - 681) / 2 truncates
      {{0, 0}, {2000, 160}, {-40, 194}},      // wider than the monitor
  };
  for (const auto& c : cases) {
    // The window's height differs in none of the rows because it has no part in the position.
    auto at = capture_bar_position(c.cursor, kMonitors, c.window);
    ASSERT_TRUE(at) << c.cursor.first << "," << c.cursor.second;
    EXPECT_EQ(*at, c.expected) << c.cursor.first << "," << c.cursor.second;
  }
}

TEST(CaptureBarPlacement, NothingKnownMeansCentreInstead) {
  const WindowSize window{680, 160};
  // The point is also just below the upper monitor, whose bottom edge at y = 0 is outside, so no
  // rectangle holds it.
  EXPECT_FALSE(capture_bar_position(std::pair{1920.0, 0.0}, kMonitors, window));  // right edge is outside
  EXPECT_FALSE(capture_bar_position(std::pair{0.0, 1080.0}, kMonitors, window));
  EXPECT_FALSE(capture_bar_position(std::pair{5000.0, 5000.0}, kMonitors, window));
  // An empty monitor list is treated like a cursor that is on no monitor.
  EXPECT_FALSE(capture_bar_position(std::pair{0.0, 0.0}, {}, window));
  EXPECT_FALSE(capture_bar_position(std::nullopt, kMonitors, window));
  EXPECT_FALSE(capture_bar_position(std::pair{0.0, 0.0}, kMonitors, std::nullopt));
}

TEST(CaptureBarPlacement, CursorCoordinatesAreLimitedAndNaNIsZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(to_screen_coordinate(nan), 0);
  EXPECT_EQ(to_screen_coordinate(-7.9), -7);
  EXPECT_EQ(to_screen_coordinate(7.9), 7);
  // Beyond the 32-bit range, where a bare cast would be undefined.
  EXPECT_EQ(to_screen_coordinate(1e12), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(to_screen_coordinate(-1e12), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(to_screen_coordinate(-INFINITY), std::numeric_limits<int32_t>::min());
  // Both coordinates become 0, which is the first monitor's top-left pixel, so the bar still gets
  // a position.
  auto at = capture_bar_position(std::pair{nan, nan}, kMonitors, WindowSize{680, 160});
  ASSERT_TRUE(at);
  EXPECT_EQ(*at, (ScreenPoint{620, 194}));
}

TEST(CaptureBarResize, HeightIsClampedAndWidthFixed) {
  struct Case {
    double asked;
    double height;
  };
  // Values below, above, inside and exactly on the limits. A fraction such as 300.5 is kept, since
  // logical heights are not rounded.
  const Case cases[] = {
      {50, 120}, {900, 560}, {300, 300}, {120, 120}, {560, 560}, {-1, 120}, {300.5, 300.5},
      {std::numeric_limits<double>::quiet_NaN(), 120}, {INFINITY, 560},
  };
  for (const auto& c : cases) EXPECT_EQ(capture_bar_size(c.asked), (LogicalSize{680, c.height})) << c.asked;
}

}  // namespace
}  // namespace mor::app
