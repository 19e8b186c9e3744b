#include "app/shell/capture_bar_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mor::app {
namespace {

OrderedJson payload(const char* mode) {
  OrderedJson j = OrderedJson::object();
  j["mode"] = mode;
  return j;
}

// Each step, then whether a focus-out coming now would hide the bar, and which showing the bar holds.
TEST(CaptureBarState, AFocusOutHidesOnlyABarWhoseKeyboardHasLeft) {
  struct Step {
    std::string event;
    bool sticky;
    bool keyboard_still_in;
    bool hides;
    std::string shown;  // the payload's mode, or "" for none
  };
  const std::vector<Step> steps = {
      {"start", false, false, false, ""},
      {"shown capture", false, false, false, "capture"},  // mapped, the keyboard not yet there
      {"focused", false, false, true, "capture"},
      {"focused", false, true, false, "capture"},         // a focus that only followed the pointer went
      {"focused", true, false, false, "capture"},         // a recording keeps it
      {"shown switch", false, false, true, "switch"},     // shown again while up: it still had the keyboard
      {"hidden", false, false, false, ""},
      {"shown capture", false, false, false, "capture"},  // Esc, then the shortcut: the keyboard must come again
      {"focused", false, false, true, "capture"},
  };
  CaptureBarState bar;
  for (const Step& s : steps) {
    if (s.event.starts_with("shown ")) bar.shown(payload(s.event.substr(6).c_str()));
    if (s.event == "focused") bar.focused();
    if (s.event == "hidden") bar.hidden();
    EXPECT_EQ(bar.hides_on_focus_out(s.sticky, s.keyboard_still_in), s.hides) << s.event;
    auto held = bar.payload();
    EXPECT_EQ(held ? (*held)["mode"].get<std::string>() : "", s.shown) << s.event;
  }
}

}  // namespace
}  // namespace mor::app
