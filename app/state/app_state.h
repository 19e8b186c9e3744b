// The shell's main state for the whole run, shared by every command task.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/device_settings.h"
#include "app/state/shortcut_errors.h"
#include "core/vault/fulltext_merge.h"
#include "core/vault/vault.h"

namespace mor::app {

// What the main page answers to mor://flush: how many of its saves failed, and the first failure's words.
struct FlushOutcome {
  uint32_t failed = 0;
  std::optional<std::string> message;
};

// One answer, handed from app_flush_done to the waiting quit thread; either side may go first.
struct FlushChannel {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<FlushOutcome> outcome;
};

struct FlushWaiter {
  uint64_t id = 0;
  std::shared_ptr<FlushChannel> channel;
};

struct AppState {
  std::filesystem::path settings_path;
  Vault vault;
  std::mutex settings_lock;  // guards `settings`
  DeviceSettings settings;
  bool tutorial = false;
  ShortcutErrors shortcut_errors;
  // Held through a whole change of a global shortcut, so that the check against
  // the other shortcut and the registration are one step. Never taken on the main thread.
  std::mutex shortcut_change_lock;
  std::atomic<bool> quitting{false};  // the quit sequence has begun
  // While set, the capture bar stays open when it loses focus (a recording is under way).
  std::mutex sticky_lock;
  bool sticky = false;
  // The quit sequence's flush handshake with the main page.
  std::atomic<uint64_t> flush_seq{0};
  std::mutex flush_lock;
  std::optional<FlushWaiter> flush_waiter;
  // Set by the tutorial switches: the arguments of the start that follows the quit.
  std::mutex relaunch_lock;
  std::optional<std::vector<std::string>> relaunch_args;
  bool single_instance = false;
  // Merges the full-text indexes while no one writes; stopped with the state.
  std::shared_ptr<IdleFulltextMerger> fulltext_merger;
};

}  // namespace mor::app
