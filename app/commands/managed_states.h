// The program's shared states, registered by setup and looked up by the
// command tasks. Both windows exist before setup runs, so a lookup may find
// nothing yet; the page then tries again.
#pragma once

#include <memory>
#include <mutex>

namespace mor {
struct KnowledgeIndexer;
}
namespace mor::ai {
struct Gateway;
}

namespace mor::app {

struct AppState;
struct LocalApiSetup;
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
  // The AI gateway: the provider clients and the registry of conversion runs.
  std::shared_ptr<ai::Gateway> gateway() const {
    std::lock_guard lock(mutex_);
    return gateway_;
  }
  void manage_gateway(std::shared_ptr<ai::Gateway> gateway) {
    std::lock_guard lock(mutex_);
    gateway_ = std::move(gateway);
  }
  // The local MCP socket's setup: socket path, relay path and the token store.
  std::shared_ptr<const LocalApiSetup> local_api() const {
    std::lock_guard lock(mutex_);
    return local_api_;
  }
  void manage_local_api(std::shared_ptr<const LocalApiSetup> setup) {
    std::lock_guard lock(mutex_);
    local_api_ = std::move(setup);
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<AppState> app_state_;
  std::shared_ptr<ShellServices> shell_;
  std::shared_ptr<KnowledgeIndexer> knowledge_;
  std::shared_ptr<ai::Gateway> gateway_;
  std::shared_ptr<const LocalApiSetup> local_api_;
};

}  // namespace mor::app
