// The eight tools as mor-mcp announces them: names, titles, descriptions,
// argument schemas (every object closed with additionalProperties false) and
// hints. moraine checks the arguments again; these only describe them.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace mor::mcp {

// Built afresh on every call, in catalogue order.
nlohmann::json tool_catalogue();
std::vector<std::string> tool_names();

}  // namespace mor::mcp
