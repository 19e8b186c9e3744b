// What the shell knows of the capture bar from its showing to its hiding.
// - The `mor://bar-shown` payload of the showing: a page still loading when
//   the event went out asks for it once it has loaded.
// - Whether the bar has had the keyboard since it was last hidden: only a
//   focus-out after that, with the keyboard gone elsewhere, is the user
//   leaving it. Without a window manager GTK reports a focus that follows the
//   pointer: a bar mapped under the pointer is told it lost the focus just as
//   the keyboard comes to it, and a bar hidden once was then never seen again.
// The window's handlers and the showing run on the main thread; the payload
// is read from the commands' threads.
#pragma once

#include <mutex>
#include <optional>

#include "core/base/json.h"

namespace mor::app {

class CaptureBarState {
 public:
  void shown(OrderedJson payload);
  void focused();  // the keyboard is in the bar
  void hidden();

  // Whether a focus-out now hides the bar; a sticky bar (a recording) stays.
  bool hides_on_focus_out(bool sticky, bool keyboard_still_in) const;
  // The showing's payload while the bar is shown.
  std::optional<OrderedJson> payload() const;

 private:
  mutable std::mutex mutex_;
  std::optional<OrderedJson> payload_;
  bool focused_ = false;
};

}  // namespace mor::app
