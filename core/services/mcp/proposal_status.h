// The proposal_status tool: what became of a proposal this client made, in
// words for the application, and the status words that propose_notes shares.
#pragma once

#include <string>
#include <string_view>

#include "core/services/mcp/tool_service.h"

namespace mor {

// A generation's status as the application is told it; archived matters only while in review.
std::string_view generation_status_words(std::string_view status, bool archived);
// A section's status as the application is told it; an unknown word is given as stored.
std::string_view section_status_words(std::string_view status);

// Takes only `id`; another client's proposal, or a conversion, is not shared with this client.
Result<ToolOutcome> proposal_status(WriteTx& tx, std::string_view client_id, const Json& args);

}  // namespace mor
