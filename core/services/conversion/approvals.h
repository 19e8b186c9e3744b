// The user's answers about further contexts, for one conversion only: rows of
// exploration_generation_approvals, never changed or removed once written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/records/destination.h"
#include "core/services/conversion/checks.h"
#include "core/vault/write_tx.h"

namespace mor {

// One answer for the context, at the write's time, by the write's actor;
// `reason_json` is what the user was shown.
Status insert_approval(WriteTx& tx, std::string_view generation_id, const Destination& destination,
                       std::string_view context_id, ContextAnswer answer, std::string_view reason_json);

// The question's notebooks as the reasons list them: {id, notes, title}.
Json question_notebooks_json(const std::vector<QuestionNotebook>& notebooks);

}  // namespace mor
