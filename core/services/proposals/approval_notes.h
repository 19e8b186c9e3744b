// The note writes of an approval, inside its transaction: a section's text
// replacing a note's, a new note placed under its applied parent or beside
// the user's note it was proposed next to, and the rows that record where a
// note's text came from.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/services/proposals/proposal_source.h"
#include "core/vault/write_tx.h"

namespace mor {

// What one included section writes, as approval worked it out.
struct SectionText {
  std::string title;
  std::string body;
  std::optional<std::string> generated_hash;  // none when the user edited the section
  Actor writer;                               // who signs the note's revision
};

// The replaced note's new text, rev + 1, its revision and its change.
Status replace_note_text(WriteTx& tx, std::string_view note_id, const SectionText& text);

// Under `parent` after its children; else beside the live `beside` note
// (its later siblings move down); else last at the top. The new note's id.
Result<std::string> write_new_note(WriteTx& tx, std::string_view notebook_id, const std::optional<std::string>& parent,
                                   const std::optional<std::string>& beside, const SectionText& text);

// One row per source and context (one with no context for a source that lists none).
Status record_note_sources(WriteTx& tx, std::string_view note_id, std::string_view generation_id,
                           const std::vector<ProposalSource>& sources);

}  // namespace mor
