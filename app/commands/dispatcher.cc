/*
 * A posted task owns its call and a share of the table, runs the body and hands the result to the
 * call's reply function, if it has one.
 */
#include "app/commands/dispatcher.h"

#include <asio/post.hpp>
#include <fmt/format.h>

#include "core/base/outside_text.h"

namespace mor::app {

std::string command_not_found_text(std::string_view name) {
  return fmt::format("Command {} not found", named_value(name));
}

CommandReply run_command(const CommandBody& body, const CommandCall& call) {
  CommandContext context(call);
  Outcome outcome = body(context);
  if (!outcome) return {false, std::move(outcome.error())};
  // The outcome can hold different value types; visiting it as an rvalue moves whichever one is
  // there into the reply.
  return std::visit([](auto&& v) { return CommandReply{true, std::forward<decltype(v)>(v)}; }, std::move(*outcome));
}

bool Dispatcher::dispatch_command(CommandCall call) {
  const CommandBody* body = table_->find(call.name);
  if (!body) return false;
  // The table outlives every task: the task keeps it alive along with the call.
  asio::post(workers_, [table = table_, body, call = std::move(call)]() mutable {
    CommandReply reply = run_command(*body, call);
    if (call.reply) call.reply(std::move(reply));
  });
  return true;
}

}  // namespace mor::app
