/*
 * Runs the close decision over all four combinations of its two flags.
 */
#include "app/shell/main_window_close.h"

#include <gtest/gtest.h>

namespace mor::app {
namespace {

using Args = std::optional<std::vector<std::string>>;

TEST(MainWindowClose, HidesOnlyWhereATrayCanBringTheWindowBack) {
  struct Case {
    bool tutorial;
    bool tray_shown;
    bool quit;
    Args relaunch_args;
  };
  const Case cases[] = {
      {false, true, false, std::nullopt},
      {false, false, true, std::nullopt},
      {true, true, true, std::vector<std::string>{"--hidden"}},
      {true, false, true, std::vector<std::string>{}},
  };
  for (const auto& c : cases) {
    MainWindowClose close = main_window_close(c.tutorial, c.tray_shown);
    EXPECT_EQ(close.quit, c.quit) << c.tutorial << c.tray_shown;
    // An empty list and nullopt compare unequal, so the tutorial row without a tray proves a
    // restart with no arguments, not a missing restart.
    EXPECT_EQ(close.relaunch_args, c.relaunch_args) << c.tutorial << c.tray_shown;
  }
}

}  // namespace
}  // namespace mor::app
