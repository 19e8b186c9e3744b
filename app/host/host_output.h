// The host's standard output: every reply and event is one line, written
// whole under one lock, so lines from worker threads never interleave.
#pragma once

#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

#include "app/commands/command_call.h"
#include "core/changes/change_batch.h"
#include "core/vault/vault.h"

namespace mor::app {

class HostOutput {
 public:
  explicit HostOutput(std::ostream& out) : out_(out) {}
  // Writes the line and a line feed, then flushes, so a reader sees it at once.
  void write_line(std::string_view line);

 private:
  std::mutex mutex_;
  std::ostream& out_;
};

std::string reply_line(const Json& id, const CommandReply& reply);
std::string error_line(const Json& id, std::string_view text);
// One event for one window; `payload_json` is written as it is.
std::string event_line(std::string_view event, std::string_view window, std::string_view payload_json);
// What the pages would receive for a commit: mor://changed with the batch.
std::string changed_event_line(const ChangeBatch& batch);

// The change sink of the host: each batch becomes one event line.
ChangeCallback changed_event_sink(std::shared_ptr<HostOutput> out);

}  // namespace mor::app
