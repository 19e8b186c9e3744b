// Everything a caller outside the tool service needs to make or follow a
// proposal from an AI application: the vault operation that answers a tool
// call (propose_notes and proposal_status among the registered tools), the
// two tools themselves, and the proposal writer they use.
#pragma once

#include "core/services/mcp/answer_tool_call.h"
#include "core/services/mcp/propose_notes.h"
#include "core/services/mcp/proposal_status.h"
#include "core/services/proposals/mcp_proposal.h"
