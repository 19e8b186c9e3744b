// The JSON forms the AI-client commands answer with, members in the order
// the pages read them.
#pragma once

#include "core/base/json.h"
#include "core/services/ai/access_log.h"
#include "core/services/ai/ai_client.h"

namespace mor::app {

// id, name, created_at, revoked_at (null while live), may_propose, contexts
// (context_id, context_title, ai_enabled, excluded).
OrderedJson ai_client_json(const AiClient& client);

// id, client_id, client_name, tool, subjects, outcome, at.
OrderedJson access_log_entry_json(const AccessLogEntry& entry);

}  // namespace mor::app
