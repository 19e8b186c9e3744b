/*
 * Copies the shared pointers under a shared lock and calls them after releasing it, so a callback
 * can register others without deadlock and stays alive while it runs, even if replaced.
 */
#include "core/changes/notify.h"

namespace mor {

void notify_changes(VaultShared& shared, const ChangeBatch& batch) {
  std::shared_ptr<const ChangeCallback> sink;
  {
    std::shared_lock lock(shared.sink_lock);
    sink = shared.change_sink;
  }
  if (sink) (*sink)(batch);
  std::vector<std::shared_ptr<const ChangeCallback>> listeners;
  {
    std::shared_lock lock(shared.listeners_lock);
    listeners = shared.change_listeners;
  }
  for (const auto& listener : listeners) (*listener)(batch);
}

void add_change_listener(VaultShared& shared, ChangeCallback listener) {
  std::unique_lock lock(shared.listeners_lock);
  shared.change_listeners.push_back(std::make_shared<const ChangeCallback>(std::move(listener)));
}

void set_change_sink(VaultShared& shared, ChangeCallback sink) {
  std::unique_lock lock(shared.sink_lock);
  // An empty function clears the sink, so notify_changes never calls an empty one.
  shared.change_sink = sink ? std::make_shared<const ChangeCallback>(std::move(sink)) : nullptr;
}

}  // namespace mor
