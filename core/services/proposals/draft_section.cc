/*
 * Writes one proposed section as a pending row, after checking that its op and its base fit
 * together. The check runs before the statement is prepared, so a refused section leaves the table
 * untouched. Status words and the JSON for sources and findings are turned into text here, while
 * time and actor come from the write itself.
 */
#include "core/services/proposals/draft_section.h"

#include "core/base/words.h"

namespace mor {

namespace {

// Kept in the order of SectionStatus, because the words carry no other link to its values; a new
// status needs its word at the same place.
constexpr std::string_view kSectionStatusWords[] = {"pending", "accepted", "accepted_edited", "rejected", "stale"};

// Approval compares a replace's base with its note and writes a create as a
// new note, so a row of the wrong shape would be decided wrongly later.
Status check_section_shape(const DraftSection& section) {
  if (section.op == "replace") {
    if (!section.target_note_id || !section.base_rev || !section.base_hash)
      return fail(CoreError::invalid("a section that replaces a note needs the note, its rev and its hash"));
    return {};
  }
  if (section.op == "create") {
    // A target note is allowed on a create, unlike a base: it can name the user's note that the
    // new one is proposed beside.
    if (section.base_rev || section.base_hash)
      return fail(CoreError::invalid("a section that makes a new note has no base rev or hash"));
    return {};
  }
  return fail(CoreError::invalid("unknown section op: " + section.op));
}

}  // namespace

std::string_view section_status_word(SectionStatus status) { return enum_word(kSectionStatusWords, status); }

Status insert_draft_section(WriteTx& tx, const DraftSection& section) {
  MOR_TRY(check_section_shape(section));
  // Twenty columns are filled from nineteen parameters: ?17 is used twice, so created_at and
  // updated_at start out equal. Adding a column means shifting the numbers in the binds below as
  // well.
  MOR_ASSIGN(auto stmt, tx.conn.cached(
                            "INSERT INTO exploration_note_proposals(id, generation_id, exploration_id, op, target_note_id, "
                            "parent_proposal_id, parent_note_id, position, base_rev, base_hash, title, body, included, "
                            "sources, findings, status, created_at, updated_at, origin_kind, origin_identity) "
                            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?17, ?18, ?19)"));
  stmt.bind(1, section.id).bind(2, section.generation_id).bind(3, section.exploration_id).bind(4, section.op);
  stmt.bind(5, section.target_note_id).bind(6, section.parent_proposal_id).bind(7, section.parent_note_id);
  stmt.bind(8, section.position).bind(9, section.base_rev).bind(10, section.base_hash);
  stmt.bind(11, section.title).bind(12, section.body).bind(13, section.included ? 1 : 0);
  stmt.bind(14, sources_json(section.sources)).bind(15, findings_json(section.findings));
  // DraftSection has no status field, so a caller cannot insert a section that is already decided.
  stmt.bind(16, section_status_word(SectionStatus::Pending)).bind(17, tx.now);
  stmt.bind(18, actor_kind_word(tx.actor.kind)).bind(19, tx.actor.identity);
  return stmt.run();
}

}  // namespace mor
