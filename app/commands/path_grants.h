// The paths the main window's file dialog and file drops handed to the page
// in this run. Attaching reads only these: a page cannot name any other file.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace mor::app {

class PathGrants {
 public:
  void grant(const std::vector<std::string>& paths) {
    std::lock_guard lock(mutex_);
    paths_.insert(paths.begin(), paths.end());
  }
  // Exactly as handed out, byte for byte.
  bool granted(std::string_view path) const {
    std::lock_guard lock(mutex_);
    return paths_.find(path) != paths_.end();
  }

 private:
  mutable std::mutex mutex_;
  std::set<std::string, std::less<>> paths_;
};

}  // namespace mor::app
