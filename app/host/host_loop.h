// The host's read loop: one call a line, each handed to the dispatcher as the
// program's web views would hand it, answered by the call's own reply.
#pragma once

#include <istream>
#include <memory>

#include "app/commands/dispatcher.h"
#include "app/commands/managed_states.h"
#include "app/host/host_output.h"

namespace mor::app {

// Reads until the end of `in`. Calls may still be running when it returns;
// the caller waits for them by joining the dispatcher's pool.
void serve_calls(std::istream& in, const std::shared_ptr<HostOutput>& out, Dispatcher& dispatcher,
                 const std::shared_ptr<ManagedStates>& states);

}  // namespace mor::app
