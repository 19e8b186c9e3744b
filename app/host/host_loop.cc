/*
 * Answers input lines until the stream ends. Each is tried as a hand-out first, then as a call for
 * the dispatcher; one that cannot be read gets an error line and the loop goes on.
 */
#include "app/host/host_loop.h"

#include <string>

#include "app/host/host_hand_out.h"
#include "app/host/host_request.h"

namespace mor::app {

void serve_calls(std::istream& in, const std::shared_ptr<HostOutput>& out, Dispatcher& dispatcher,
                 const std::shared_ptr<ManagedStates>& states) {
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (auto hand = read_hand_out_line(line)) {
      if (*hand) hand_out(**hand, *out, states->shell().get());
      else out->write_line(error_line(hand->error().id, hand->error().text));
      continue;
    }
    auto call = read_host_line(line);
    if (!call) {
      out->write_line(error_line(call.error().id, call.error().text));
      continue;
    }
    // Copied before the call is moved from, for the not-found answer. The callback holds its own
    // `out` and id, as it may run after this loop has returned.
    const std::string name = call->name;
    Json id = call->id;
    CommandCall command{std::move(call->name), std::move(call->args), std::move(call->window), states,
                        [out, id](CommandReply reply) { out->write_line(reply_line(id, reply)); }};
    if (!dispatcher.dispatch_command(std::move(command))) out->write_line(error_line(id, command_not_found_text(name)));
  }
}

}  // namespace mor::app
