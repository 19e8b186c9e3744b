// The search tool: words over what the client may read, every word a prefix,
// answered from the full-text indexes in four groups (contexts, thoughts,
// notes, notebook titles), each group at most `limit` long.
#pragma once

#include "core/services/mcp/tool_service.h"

namespace mor {

inline constexpr int64_t kSearchMaxLimit = 20;
// Notes and notebook titles are filtered by readability after ranking, so
// more are read than can be shown; the rest is simply not offered.
inline constexpr int64_t kSearchCandidateFactor = 5;
inline constexpr size_t kSearchMaxSubjects = 50;

Result<ToolOutcome> tool_search(WriteTx& tx, const ToolCaller& caller, const Json& args);

}  // namespace mor
