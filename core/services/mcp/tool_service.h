// The frame every MCP tool plugs into. Inside the call's write transaction it
// checks the client, works out which contexts the client may read right now
// (AI switch on, neither deleted nor archived, no live exclusion for this
// client), runs the tool chosen by its exact name, and logs the call.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/vault/embedder_slot.h"
#include "core/vault/write_tx.h"

namespace mor {

struct SharedContexts {
  std::set<std::string> ids;  // ascending byte order, each once
  bool contains(std::string_view id) const { return ids.find(std::string(id)) != ids.end(); }
};

struct ToolCaller {
  std::string client_id;
  std::string name;
  bool may_propose = false;
  SharedContexts shared;
};

struct ToolOutcome {
  Json value;  // objects keep their keys in ascending byte order
  std::vector<std::string> subjects;
};

using Tool = std::function<Result<ToolOutcome>(WriteTx& tx, const ToolCaller& caller, const Json& args,
                                               const std::optional<QueryVector>& query)>;

class ToolRegistry {
 public:
  void add(std::string name, Tool tool) { tools_[std::move(name)] = std::move(tool); }
  const Tool* find(const std::string& name) const {
    auto it = tools_.find(name);
    return it == tools_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, Tool> tools_;
};

// The tools built so far; a name that is not here is an unknown tool.
const ToolRegistry& mcp_tools();

inline constexpr std::string_view kClientNotRegistered = "this client is not registered with Moraine, or it was removed";

// Answers one call inside `tx`, whose actor is the client's; logs an "ok" row on success.
Result<Json> dispatch_tool_call(WriteTx& tx, const ToolRegistry& tools, std::string_view client_id,
                                std::string_view tool_name, const Json& args, const std::optional<QueryVector>& query);

// Appends one access-log row (no change-log row); the tool name is cut to 60 characters.
Status log_tool_access(WriteTx& tx, std::string_view client_id, std::string_view tool_name,
                       const std::vector<std::string>& subjects, std::string_view outcome);

}  // namespace mor
