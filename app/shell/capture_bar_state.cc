#include "app/shell/capture_bar_state.h"

namespace mor::app {

void CaptureBarState::focused() {
  std::lock_guard lock(mutex_);
  focused_ = true;
}

void CaptureBarState::hidden() {
  std::lock_guard lock(mutex_);
  focused_ = false;
}

bool CaptureBarState::hides_on_focus_out(bool sticky, bool keyboard_still_in) const {
  std::lock_guard lock(mutex_);
  return focused_ && !sticky && !keyboard_still_in;
}

}  // namespace mor::app
