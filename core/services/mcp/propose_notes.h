// The propose_notes tool: the only way an AI application writes. Its notes
// become one proposal waiting for the user's review. A retried request id is
// answered once, an identical proposal still waiting is returned instead of a
// second one, and a client may have at most 10 proposals waiting.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/services/mcp/tool_service.h"

namespace mor {

inline constexpr size_t kMaxWaitingProposals = 10;
inline constexpr size_t kMaxProposedNotes = 40;
inline constexpr size_t kMaxNoteDepth = 6;
inline constexpr size_t kMaxNoteSources = 50;

// A text argument of at most `max_chars` characters (not bytes), neither
// trimmed nor required to hold anything; absent or null gives none. Looking in
// something that is not an object finds nothing.
Result<std::optional<std::string>> bounded_text_arg(const Json& args, std::string_view key, size_t max_chars);

// The reply that points at a proposal already made, with why no new one was.
Result<ToolOutcome> existing_proposal_reply(WriteTx& tx, std::string_view proposal_id, std::string_view reason);

Result<ToolOutcome> propose_notes(WriteTx& tx, const ToolCaller& caller, const Json& args);

}  // namespace mor
