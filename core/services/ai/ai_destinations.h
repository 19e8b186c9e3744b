// Allowing a context's material to go to one destination, and withdrawing
// that agreement. The destination has been resolved from this computer's
// connection settings by the caller; the vault keeps only what was agreed to.
//
// allow_destination, checks in this order:
//   1. only the user: Invalid "only you can allow where a context's notes are sent"
//   2. (in the write) the context live and not archived: NotFound "context <id>",
//      Invalid "this context is in the Archive. Restore it first"
//   3. the switch on: AiUnavailable "turn AI on for this context first"
//   4. an endpoint on the local network, https too, needs `confirm_local_network`:
//      Invalid "<endpoint> is another device on your local network[, and your notes
//      would travel to it unencrypted]: confirm it to allow it"
//   5. a live grant with the same connection, provider, endpoint and reach is
//      answered as it is, writing nothing; else a new grant is inserted with an
//      "ai_grant" put at rev 1.
// withdraw_destination: NotFound "AI destination <id>" for no such grant; an
// already withdrawn grant is answered without writing.
#pragma once

#include <string>
#include <string_view>

#include "core/records/reach.h"
#include "core/services/ai/ai_policy.h"
#include "core/vault/vault.h"

namespace mor {

// Where a context's material would go, as the connection resolves now.
struct GrantTarget {
  std::string connection_id;
  std::string provider;
  std::string endpoint;
  Reach endpoint_reach = Reach::Remote;
  Reach reach = Reach::Remote;  // remote when the model runs elsewhere, else endpoint_reach
};

Result<AiGrant> allow_destination(const Vault& vault, std::string_view context_id, const GrantTarget& target,
                                  bool confirm_local_network);

Status withdraw_destination(const Vault& vault, std::string_view grant_id);

}  // namespace mor
