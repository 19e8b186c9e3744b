// One section of a draft as it is first written (a row of
// exploration_note_proposals). What was proposed is never changed afterwards:
// the user's edits, placement and decision are stored beside it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/services/proposals/findings.h"
#include "core/services/proposals/proposal_source.h"
#include "core/vault/write_tx.h"

namespace mor {

// Where a section stands: pending until approval gives it one of the final
// words, after which the database keeps the row as it is.
enum class SectionStatus { Pending, Accepted, AcceptedEdited, Rejected, Stale };

std::string_view section_status_word(SectionStatus status);

struct DraftSection {
  std::string id;
  std::string generation_id;
  std::optional<std::string> exploration_id;  // the notebook being updated
  std::string op;                             // create or replace
  std::optional<std::string> target_note_id;
  std::optional<std::string> parent_proposal_id;
  std::optional<std::string> parent_note_id;
  int64_t position = 0;
  std::optional<int64_t> base_rev;      // replace only
  std::optional<std::string> base_hash;  // replace only
  std::string title;
  std::string body;
  bool included = true;
  std::vector<ProposalSource> sources;
  std::vector<Finding> findings;
};

// Inserts the section pending, stamped with the write's time and actor. No
// change-log row: the draft's own change tells the pages. Invalid, writing
// nothing, for a replace without its target note and base, a create with a
// base, or any other op.
Status insert_draft_section(WriteTx& tx, const DraftSection& section);

}  // namespace mor
