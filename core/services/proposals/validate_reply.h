// A conversion's final reply made into a draft, inside the run's write
// transaction that records the completed write request: the reply, read in
// source tags with every citation of something not sent removed, is split
// into sections; each section gets its sources, its decision against the
// note it names in a notebook being updated, and its findings, and is
// written pending at the next position; then the generation goes to review
// with its title and the draft's findings, rev + 1 and one change.
#pragma once

#include <string_view>

#include "core/services/conversion/generation.h"
#include "core/vault/write_tx.h"

namespace mor {

inline constexpr std::string_view kNoNotebookText = "the model's reply held no notebook text";

enum class ReplyValidation {
  Drafted,         // the sections are written and the generation is in review
  NoNotebookText,  // nothing was written: the run ends the conversion failed, stop reason no_notebook
};

// Any database failure is returned as it is, a trigger's refusal included;
// the caller's transaction then rolls back and nothing of the draft remains.
Result<ReplyValidation> validate_reply(WriteTx& tx, const Generation& generation, std::string_view write_request_id);

}  // namespace mor
