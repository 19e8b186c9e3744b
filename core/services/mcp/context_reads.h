// Reads of a shared context that several MCP tools make inside the call's transaction.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/records/entry.h"
#include "core/services/mcp/thread_listing.h"
#include "core/sql/connection.h"

namespace mor {

// A thought of a context that is neither deleted nor moved to another, as SQL on `e`.
inline constexpr std::string_view kLiveThoughtCondition = "e.deleted_at IS NULL AND e.moved_to IS NULL";

// How many thoughts of the context are neither deleted nor moved away.
Result<int64_t> count_live_thoughts(sql::Connection& conn, std::string_view context_id);

// Every live thought of the context, by creation time, then order of
// insertion, with only `id` and `parent_id` read: enough to build the thread
// listing of a large context without copying every text.
Result<std::vector<Entry>> live_thought_outline(sql::Connection& conn, std::string_view context_id);
// The named thoughts, whole, keyed by id; ids of no thought are left out.
Result<std::unordered_map<std::string, Entry>> thoughts_by_id(sql::Connection& conn,
                                                              const std::vector<std::string>& ids);

// The live "answers" links from a live thought of the context to a live
// thought of the context, by the link's creation time, then its id.
Result<std::vector<AnswerPair>> answer_pairs_of(sql::Connection& conn, std::string_view context_id);

}  // namespace mor
