// What the user does with a proposal of an AI application besides arranging
// and saving it: open it (it is no longer new), set it aside or bring it back,
// and delete one still waiting, which keeps it as a discarded record.
#pragma once

#include <string_view>

#include "core/services/conversion/generation.h"
#include "core/vault/write_tx.h"

namespace mor {

inline constexpr std::string_view kNotAProposal = "this is not a proposal from an AI app";
inline constexpr std::string_view kOnlyWaitingProposalDeleted =
    "only a proposal still waiting can be deleted: one that was saved stays as the record of what was decided";

// Invalid "this is not a proposal from an AI app" for a conversion.
Status require_mcp_proposal(const Generation& generation);

// Each checks the actor, reads the proposal in the open transaction and
// writes only when something changes; the proposal as it then is.
Result<Generation> mark_proposal_seen(WriteTx& tx, std::string_view id);
Result<Generation> set_proposal_archived(WriteTx& tx, std::string_view id, bool archived);
// A proposal in review becomes discarded, its pending sections rejected.
Status delete_proposal(WriteTx& tx, std::string_view id);

}  // namespace mor
