// Approval: a draft in review becomes notes of a notebook in one write. The
// included sections are written, in the order and nesting the user arranged,
// into a new notebook or the one the draft updates; each note records where
// its text came from; every pending section gets its final status and the
// draft becomes applied, or partly_applied when a replacement went stale.
// Two rules keep what the user wrote: a replacement of a note the user edited
// goes in only with the change the user accepted, and a replacement of a note
// that changed since the draft was written goes stale and leaves it alone.
#pragma once

#include <string>
#include <string_view>

#include "core/vault/vault.h"

namespace mor {

inline constexpr std::string_view kOnlyReviewApproved = "only a draft waiting for review can be approved";
inline constexpr std::string_view kEverySectionLeftOut =
    "every section is left out: include at least one, or discard the draft";
inline constexpr std::string_view kUpdatedNotebookDeleted =
    "the notebook this draft updates was deleted: restore it first, or discard the draft";

// The notebook's id. `approver` signs the notebook, the decisions, the
// sources and the links; a note written as proposed is signed by the model
// (or the AI application) that wrote it. Every refusal writes nothing:
// Invalid for the refusals above, an unaccepted replacement of the user's
// edits, an archived proposal, or while closing; NotFound "conversion <id>";
// Json for a section whose sources cannot be read; Db otherwise.
Result<std::string> approve_generation(const Vault& vault, const Actor& approver, std::string_view generation_id);

}  // namespace mor
