// Setting a stopped or failed conversion running again, in one write: the
// checks of check_resume, one answer recorded per context asked about, and
// the status back to running. The caller then asks the gateway for a run,
// which reuses the requests already complete.
//
// Refusals, in order: Invalid "only you can resume a conversion" (before any
// lock); the write path's closing refusal; get_generation's; check_resume's;
// for the first question without an answer Invalid "answer the question about
// “<title>” first"; for a declined one Invalid "material from “<title>” may
// already be in what was condensed: to leave it out, start a new conversion".
// A refusal writes nothing, not even the answers before it.
#pragma once

#include <string_view>
#include <vector>

#include "core/services/conversion/checks.h"
#include "core/services/conversion/generation_view.h"
#include "core/vault/vault.h"

namespace mor {

// For each question the first answer naming its context counts; answers for
// contexts not asked about are ignored.
Result<GenerationView> resume_conversion(const Vault& vault, std::string_view generation_id,
                                         const Destination& destination, const std::vector<ContextAnswerInput>& answers);

}  // namespace mor
