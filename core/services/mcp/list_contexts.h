// The list_contexts tool: the contexts this client may read right now, most
// recently active first, at most 500, each as a context summary.
#pragma once

#include "core/services/mcp/context_forms.h"
#include "core/services/mcp/tool_service.h"

namespace mor {

inline constexpr int64_t kMaxListedContexts = 500;

// Arguments are not looked at. The subjects are the listed ids in list order.
Result<ToolOutcome> tool_list_contexts(WriteTx& tx, const SharedContexts& shared);

// The statement's rows as summaries; for the tool and for timing its bare query.
Result<std::vector<ContextSummaryRow>> shared_context_rows(sql::Connection& conn, const SharedContexts& shared);

}  // namespace mor
