// The text of each global shortcut's last registration failure, by the
// shortcut's name ("capture", "switch"). An entry also means that shortcut is
// not registered now. Its own mutex: never held together with the settings lock.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace mor::app {

class ShortcutErrors {
 public:
  std::optional<std::string> get(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = errors_.find(name);
    if (it == errors_.end()) return std::nullopt;
    return it->second;
  }
  bool has(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return errors_.contains(name);
  }
  void set(const std::string& name, std::string text) {
    std::lock_guard lock(mutex_);
    errors_[name] = std::move(text);
  }
  void erase(const std::string& name) {
    std::lock_guard lock(mutex_);
    errors_.erase(name);
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> errors_;
};

}  // namespace mor::app
