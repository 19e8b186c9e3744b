// How a proposed section meets the note it names in a notebook being
// updated: it replaces a note a conversion wrote, sits beside a note the user
// wrote, is left out over the user's edits or deletions, or changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "core/services/proposals/draft_section.h"
#include "core/services/proposals/findings.h"
#include "core/vault/write_tx.h"

namespace mor {

struct ReplaceNote {
  std::string target_note_id;
  std::optional<std::string> parent_note_id;
  int64_t base_rev = 0;
  std::string base_hash;
  bool included = true;
  std::optional<Finding> finding;
};

struct CreateNote {
  std::optional<std::string> target_note_id;  // the user's note it sits beside
  std::optional<std::string> parent_note_id;
  bool included = true;
  std::optional<Finding> finding;
};

struct NoChange {};

using NoteDecision = std::variant<ReplaceNote, CreateNote, NoChange>;

// A target already in `replaced` counts as no target, so two sections never replace one note.
Result<NoteDecision> decide_against_note(WriteTx& tx, std::string_view notebook_id, std::string_view section_title,
                                         std::string_view section_text, const std::optional<std::string>& target_note_id,
                                         const std::set<std::string>& replaced);

// Writes the decision into the section: op, target, parent, base, included and
// its finding after those already there. A replaced note joins `replaced`.
// NoChange leaves the section as it is: such a section is not written at all.
void apply_note_decision(DraftSection& section, NoteDecision decision, std::set<std::string>& replaced);

}  // namespace mor
