#include "app/shell/capture_bar_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mor::app {
namespace {

// Each step, then whether a focus-out coming now would hide the bar.
TEST(CaptureBarState, AFocusOutHidesOnlyABarWhoseKeyboardHasLeft) {
  struct Step {
    std::string event;
    bool sticky;
    bool keyboard_still_in;
    bool hides;
  };
  const std::vector<Step> steps = {
      {"shown", false, false, false},  // mapped, the keyboard not yet there
      {"focused", false, false, true},
      {"focused", false, true, false},  // a focus that only followed the pointer went
      {"focused", true, false, false},  // a recording keeps it
      {"shown", false, false, true},    // shown again while up: it still had the keyboard
      {"hidden", false, false, false},
      {"shown", false, false, false},   // Esc, then the shortcut: the keyboard must come again
      {"focused", false, false, true},
  };
  CaptureBarState bar;
  for (const Step& s : steps) {
    if (s.event == "focused") bar.focused();
    if (s.event == "hidden") bar.hidden();
    EXPECT_EQ(bar.hides_on_focus_out(s.sticky, s.keyboard_still_in), s.hides) << s.event;
  }
}

}  // namespace
}  // namespace mor::app
