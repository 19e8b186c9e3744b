/*
 * Keeps the bar's payload and keyboard flag behind one mutex, so a reader on another thread gets a
 * whole copy.
 */
#include "app/shell/capture_bar_state.h"

namespace mor::app {

// Leaves focused_ alone: a bar shown again while up keeps its keyboard.
void CaptureBarState::shown(OrderedJson payload) {
  std::lock_guard lock(mutex_);
  payload_ = std::move(payload);
}

void CaptureBarState::focused() {
  std::lock_guard lock(mutex_);
  focused_ = true;
}

void CaptureBarState::hidden() {
  std::lock_guard lock(mutex_);
  payload_.reset();
  focused_ = false;
}

bool CaptureBarState::hides_on_focus_out(bool sticky, bool keyboard_still_in) const {
  std::lock_guard lock(mutex_);
  return focused_ && !sticky && !keyboard_still_in;
}

std::optional<OrderedJson> CaptureBarState::payload() const {
  std::lock_guard lock(mutex_);
  return payload_;
}

}  // namespace mor::app
