// A context's AI switch and the destinations its material may be sent to.
// No policy row means off; a grant is live until withdrawn, and a withdrawn
// grant never comes back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/actor.h"
#include "core/records/reach.h"
#include "core/vault/write_tx.h"

namespace mor {

struct AiGrant {
  std::string id;
  std::string context_id;
  std::string connection_id;
  std::string provider;
  std::string endpoint;
  Reach endpoint_reach = Reach::Remote;
  Reach reach = Reach::Remote;
  bool network_confirmed = false;
  int64_t created_at = 0;
  Actor origin;
  std::optional<int64_t> revoked_at;
  std::optional<Actor> revoked_by;  // only when revoked_at is set
};

struct AiSetting {
  std::string context_id;
  bool enabled = false;
  std::optional<int64_t> updated_at;  // absent without a policy row
  std::vector<AiGrant> destinations;  // live grants, oldest first
};

// Any contexts row with the id, tombstoned or archived, or NotFound "context <id>".
Status require_context(sql::Connection& conn, std::string_view context_id);

Result<AiSetting> load_ai_policy(sql::Connection& conn, std::string_view context_id);
// The context's live grants by created_at, then insertion order.
Result<std::vector<AiGrant>> list_ai_grants(sql::Connection& conn, std::string_view context_id);

// Withdraws one grant as the write's actor at its time: rev + 1 and an "ai_grant" delete.
Status revoke_ai_grant(WriteTx& tx, std::string_view grant_id);

}  // namespace mor
