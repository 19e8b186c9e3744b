// The program's shared states, registered by setup and looked up by the
// command tasks. Both windows exist before setup runs, so a lookup may find
// nothing yet; the page then tries again.
#pragma once

#include <memory>
#include <mutex>

namespace mor::app {

struct AppState;
class ShellServices;

struct ManagedStates {
  std::shared_ptr<AppState> app_state() const {
    std::lock_guard lock(mutex_);
    return app_state_;
  }
  void manage(std::shared_ptr<AppState> state) {
    std::lock_guard lock(mutex_);
    app_state_ = std::move(state);
  }
  // The desktop shell's facilities; none in the command host. The first one
  // registered stays.
  std::shared_ptr<ShellServices> shell() const {
    std::lock_guard lock(mutex_);
    return shell_;
  }
  void manage_shell(std::shared_ptr<ShellServices> shell) {
    std::lock_guard lock(mutex_);
    if (!shell_) shell_ = std::move(shell);
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<AppState> app_state_;
  std::shared_ptr<ShellServices> shell_;
};

}  // namespace mor::app
