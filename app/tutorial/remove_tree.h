// Removing folders that other processes may still hold files in, without
// ever following a link out of them.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "core/base/error.h"

namespace mor::app {

// Removes `path` and everything inside it. A link, at the top or anywhere
// inside, is removed itself; what it points to is not touched. Directories
// are opened with O_NOFOLLOW, so one swapped for a link mid-way is an error,
// not a way out. Io: ENOENT when `path` does not exist; else the first failure.
Status remove_tree(const std::filesystem::path& path);

// What removal waits with; tests replace the clock, the pause and the attempt.
struct RetryHooks {
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
  std::function<void(std::chrono::milliseconds)> sleep = [](std::chrono::milliseconds d) {
    std::this_thread::sleep_for(d);
  };
  std::function<Status(const std::filesystem::path&)> remove_once = remove_tree;
};

inline constexpr std::chrono::milliseconds kRemoveRetryPause{250};

// Removes the folder, trying again every 250 ms until `limit` has passed on
// the monotonic clock, since files still held open may not go at once.
// A folder that is already gone counts as removed.
// Io: the last attempt's error once the time is up.
Status remove_folder_with_retry(const std::filesystem::path& folder, std::chrono::seconds limit,
                                const RetryHooks& hooks = {});

// Whether the folder's listing yields no entry. A folder that cannot be
// listed, or whose listing fails part-way, is not empty.
bool folder_is_empty(const std::filesystem::path& folder);

}  // namespace mor::app
