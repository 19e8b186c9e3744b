// The read_context tool: one shared context, either walked whole in thread
// order a page at a time (the cursor a position number) or read as a window
// of its stream chosen by filter, order and time bounds (the cursor a stream
// position, "<created_at>:<id>"). Both modes share the argument check, the
// choice of mode, the thread building and a reply budget of 120,000
// characters of thought text and rationale.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/records/entry.h"
#include "core/services/mcp/tool_service.h"

namespace mor {

inline constexpr size_t kReplyBudgetChars = 120'000;
inline constexpr int64_t kMaxPageThoughts = 150;
inline constexpr int64_t kMaxWindowThreads = 100;
inline constexpr int64_t kDefaultWindowThreads = 20;

// A window cursor holds a colon; a page cursor is a number.
bool is_window_cursor(std::string_view cursor);

// What a thought costs of the budget: the Unicode scalar values of its text and rationale.
size_t thought_chars(const Entry& thought);

// The common start: the argument check, `id` (refused alike when not shared
// and when missing from the vault), `cursor`, then the mode.
Result<ToolOutcome> tool_read_context(WriteTx& tx, const SharedContexts& shared, const Json& args);

// A page of the whole context from the cursor's position; the subject is the id.
Result<ToolOutcome> tool_read_context_page(WriteTx& tx, const Json& args, const std::string& context_id,
                                           const std::optional<std::string>& cursor);

// A window of the context's stream; the subject is the id.
Result<ToolOutcome> tool_read_context_window(WriteTx& tx, const Json& args, const std::string& context_id,
                                             const std::optional<std::string>& cursor);

}  // namespace mor
