// The user's arrangement of a draft in review: one section moved, its sibling
// groups renumbered and stored beside what was proposed, and the checks the
// other draft writes share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/services/conversion/generation_view.h"
#include "core/vault/write_tx.h"

namespace mor {

inline constexpr std::string_view kProposalArchived = "this proposal is archived: bring it back first";
inline constexpr std::string_view kDraftFinal = "this draft can no longer be changed";

// Invalid "this proposal is archived: bring it back first" when set aside.
Status ensure_proposal_active(const std::optional<int64_t>& archived_at);

// updated_at = now, rev + 1 and the generation's change, so the pages reload the draft.
Status touch_generation(WriteTx& tx, std::string_view generation_id);

// Moves the pending section under `parent` (none: the top) at `index` among
// its new siblings (a negative index is 0); the draft's generation id.
Result<std::string> arrange_proposal_section(WriteTx& tx, std::string_view section_id,
                                             const std::optional<std::string>& parent, int64_t index);

// The move as one write of its own, answered with the draft as it then is.
Result<GenerationView> arrange_proposal(const Vault& vault, std::string_view section_id,
                                        const std::optional<std::string>& parent, int64_t index);

}  // namespace mor
