// What the shell knows of the capture bar from its showing to its hiding:
// whether the bar has had the keyboard since it was last hidden. Only a
// focus-out after that, with the keyboard gone elsewhere, is the user leaving
// it. Without a window manager GTK reports a focus that follows the pointer:
// a bar mapped under the pointer is told it lost the focus just as the
// keyboard comes to it, and a bar hidden once was then never seen again.
// The window's handlers run on the main thread.
#pragma once

#include <mutex>

namespace mor::app {

class CaptureBarState {
 public:
  void focused();  // the keyboard is in the bar
  void hidden();

  // Whether a focus-out now hides the bar; a sticky bar (a recording) stays.
  bool hides_on_focus_out(bool sticky, bool keyboard_still_in) const;

 private:
  mutable std::mutex mutex_;
  bool focused_ = false;
};

}  // namespace mor::app
