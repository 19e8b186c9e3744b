// The program's shared states, registered by setup and looked up by the
// command tasks. Both windows exist before setup runs, so a lookup may find
// nothing yet; the page then tries again.
#pragma once

#include <memory>
#include <mutex>

namespace mor {
struct KnowledgeIndexer;
}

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
  // The Knowledge index and its search model: the `model` of the Knowledge commands.
  std::shared_ptr<KnowledgeIndexer> knowledge() const {
    std::lock_guard lock(mutex_);
    return knowledge_;
  }
  void manage_knowledge(std::shared_ptr<KnowledgeIndexer> indexer) {
    std::lock_guard lock(mutex_);
    knowledge_ = std::move(indexer);
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<AppState> app_state_;
  std::shared_ptr<ShellServices> shell_;
  std::shared_ptr<KnowledgeIndexer> knowledge_;
};

}  // namespace mor::app
