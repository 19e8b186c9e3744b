// One call of a page command as a transport hands it over: the name, the
// arguments (a JSON value, or raw bytes), the label of the calling window and
// the channel that answers it once.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "core/base/json.h"

namespace mor::app {

struct ManagedStates;

struct RawBytes {
  std::string bytes;
};

using CommandPayload = std::variant<Json, RawBytes>;

// What answers the page: a JSON result or raw bytes, or a rejection value (a
// CommandError object, or a bare text for refusals before the body runs).
struct CommandReply {
  bool ok = true;
  std::variant<OrderedJson, RawBytes> value;
};

struct CommandCall {
  std::string name;
  CommandPayload args = Json::object();
  std::string window = "main";  // set by the transport, never taken from the page
  std::shared_ptr<ManagedStates> states;
  std::function<void(CommandReply)> reply;
};

}  // namespace mor::app
