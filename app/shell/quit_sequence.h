// Quitting, at most once at a time, on a thread of its own: ask the main page
// to save what it holds (the flush handshake) and let the user stay when that
// failed or went unanswered; stop the Knowledge index thread; pause the work
// timer; close the AI gateway (running conversions are asked to stop, for at
// most a second); close the vault for writing; start again when a relaunch is
// pending; end the event loop. The process always exits with 0.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/commands/managed_states.h"
#include "app/platform/global_shortcuts.h"
#include "app/shell/single_instance.h"
#include "app/shell/webview_shell.h"

namespace mor::app {

inline constexpr int kFlushWaitSeconds = 5;

class QuitSequence {
 public:
  QuitSequence(WebViewShell& shell, std::weak_ptr<ManagedStates> states, GlobalShortcuts& shortcuts)
      : shell_(shell), states_(std::move(states)), shortcuts_(shortcuts) {}

  void set_single_instance(SingleInstance* instance) { instance_ = instance; }
  // The page storage folder this process started with, restored for a relaunch.
  void set_start_webview_folder(std::optional<std::string> folder) { start_webview_folder_ = std::move(folder); }

  void begin_quit();

 private:
  void run();
  // False when the user chose to stay.
  bool flush_handshake();
  void relaunch(const std::vector<std::string>& args);

  WebViewShell& shell_;
  std::weak_ptr<ManagedStates> states_;
  GlobalShortcuts& shortcuts_;
  SingleInstance* instance_ = nullptr;
  std::optional<std::string> start_webview_folder_;
};

}  // namespace mor::app
