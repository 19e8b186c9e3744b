// Answering an MCP tool call inside the vault: one write transaction whose
// actor is the client itself; a call that fails is rolled back whole and then
// recorded as refused in a second transaction.
#pragma once

#include "core/services/mcp/tool_service.h"

namespace mor {

Result<Json> answer_tool_call(const Vault& vault, std::string_view client_id, std::string_view tool_name,
                              const Json& args, const ToolRegistry& tools = mcp_tools());

}  // namespace mor
