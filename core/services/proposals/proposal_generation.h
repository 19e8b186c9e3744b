// The generation row of a proposal from an AI application: what was asked
// (provider "mcp", method "mcp@1", the client as connection and model), a
// scope of a conversion's shape listing the contexts drawn on, and one row
// per context, the first as the origin.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/vault/write_tx.h"

namespace mor {

// In review, unread and not set aside; the title and findings keep their
// defaults until the sections are written. `contexts` is not empty.
Status insert_proposal_generation(WriteTx& tx, std::string_view id, const std::vector<std::string>& contexts,
                                  std::string_view client_id, std::string_view client_name,
                                  const std::optional<std::string>& notebook_id,
                                  const std::optional<std::string>& request_id, std::string_view content_hash);

}  // namespace mor
