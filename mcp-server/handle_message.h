// One JSON-RPC 2.0 message a line, answered in order: mor-mcp answers the
// protocol's housekeeping itself and relays tool calls to moraine. Every
// object it writes has its members in ascending byte order of their keys.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "mcp-server/pipe_client.h"
#include "mcp-server/relay_config.h"

namespace mor::mcp {

// How a tool call reaches moraine; relay_tool_call, or a stand-in in tests.
using ToolRelay = std::function<RelayOutcome(const RelayConfig&, const std::string&, const nlohmann::json&)>;

// The reply text, or nothing for a notification.
std::optional<std::string> handle_message(const RelayConfig& config, std::string_view line,
                                          const ToolRelay& relay = relay_tool_call);

nlohmann::json rpc_result(const nlohmann::json& id, nlohmann::json result);
nlohmann::json rpc_error(const nlohmann::json& id, int code, std::string_view message);

}  // namespace mor::mcp
