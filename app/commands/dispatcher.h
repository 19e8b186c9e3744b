// Turns a page's call into a task: the name is matched on the calling thread
// and everything else (reading arguments, the vault work, the answer) runs on
// the worker pool, so calls run side by side and may answer in any order.
#pragma once

#include <asio/thread_pool.hpp>
#include <memory>

#include "app/commands/command_call.h"
#include "app/commands/command_table.h"

namespace mor::app {

class Dispatcher {
 public:
  Dispatcher(std::shared_ptr<const CommandTable> table, asio::thread_pool& workers)
      : table_(std::move(table)), workers_(workers) {}

  // False when no command has the name: the transport then answers
  // "Command {} not found" itself. Returns at once.
  bool dispatch_command(CommandCall call);

 private:
  std::shared_ptr<const CommandTable> table_;
  asio::thread_pool& workers_;
};

// The bare text a transport rejects an unknown name with.
std::string command_not_found_text(std::string_view name);

// Runs a command body on the calling thread and gives its reply (the tasks use it).
CommandReply run_command(const CommandBody& body, const CommandCall& call);

}  // namespace mor::app
