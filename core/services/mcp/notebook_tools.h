// list_notebooks and read_notebook: the Knowledge notebooks a client may read,
// and one of them as an outline or as notes with their texts and sources, in
// answers that fit a text budget. Withheld notes are counted, never shown.
#pragma once

#include "core/services/mcp/tool_service.h"

namespace mor {

inline constexpr size_t kMaxListedNotebooks = 500;
inline constexpr int64_t kReadNotebookMaxLimit = 200;
inline constexpr size_t kReadNotebookBudgetChars = 120'000;

// Arguments are ignored. The subjects are the listed ids in list order.
Result<ToolOutcome> tool_list_notebooks(WriteTx& tx, const ToolCaller& caller);

Result<ToolOutcome> tool_read_notebook(WriteTx& tx, const ToolCaller& caller, const Json& args);

// A cursor this server gives: an optional "+" then decimal digits, at most 2^64 - 1.
std::optional<uint64_t> parse_notebook_cursor(std::string_view text);

}  // namespace mor
