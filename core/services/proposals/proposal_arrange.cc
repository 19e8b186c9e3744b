/*
 * Moves one section of a draft under review and stores the resulting places.
 * arrange_proposal_section runs inside a caller's write: it checks the user, the section and the
 * draft, lets move_proposal_note work out the new places, writes them and then touches the
 * generation. arrange_proposal wraps the same steps in a write of its own and reads the draft
 * back.
 */
#include "core/services/proposals/proposal_arrange.h"

#include "core/services/conversion/generation.h"
#include "core/services/proposals/proposal_move.h"

namespace mor {

// Any stored value counts as archived, even 0; only none passes.
Status ensure_proposal_active(const std::optional<int64_t>& archived_at) {
  if (archived_at) return fail(CoreError::invalid(std::string(kProposalArchived)));
  return {};
}

Status touch_generation(WriteTx& tx, std::string_view generation_id) {
  // The new rev is needed twice, in the row and in the recorded change, so it is read first and
  // worked out here: a rev of 4 becomes 5 in both.
  MOR_ASSIGN(auto read, tx.conn.cached("SELECT rev FROM exploration_generations WHERE id = ?1"));
  read.bind(1, generation_id);
  MOR_ASSIGN(bool found, read.step());
  if (!found) return fail(CoreError::db(SQLITE_NOTFOUND, "no generation " + std::string(generation_id)));
  MOR_ASSIGN(int64_t rev, read.integer(0));
  read.reset();
  MOR_ASSIGN(auto write, tx.conn.cached("UPDATE exploration_generations SET updated_at = ?2, rev = ?3 WHERE id = ?1"));
  write.bind(1, generation_id).bind(2, tx.now).bind(3, rev + 1);
  MOR_TRY(write.run());
  return record_change(tx, "generation", generation_id, "put", rev + 1);
}

Result<std::string> arrange_proposal_section(WriteTx& tx, std::string_view section_id,
                                             const std::optional<std::string>& parent, int64_t index) {
  MOR_TRY(require_user(tx.actor, "arrange a proposal"));
  // Only a pending section is found, so one already decided on is reported as not found before its
  // draft is looked at.
  MOR_ASSIGN(auto owner, tx.conn.cached("SELECT generation_id FROM exploration_note_proposals "
                                        "WHERE id = ?1 AND status = 'pending'"));
  owner.bind(1, section_id);
  MOR_ASSIGN(bool found, owner.step());
  if (!found) return fail(CoreError::not_found("draft section " + std::string(section_id)));
  MOR_ASSIGN(std::string generation_id, owner.text(0));
  owner.reset();

  MOR_ASSIGN(Generation generation, get_generation(tx.conn, generation_id));
  if (generation.status != ConversionStatus::Review) return fail(CoreError::invalid(std::string(kDraftFinal)));
  MOR_TRY(ensure_proposal_active(generation.archived_at));

  MOR_ASSIGN(auto nodes, load_pending_nodes(tx.conn, generation_id));
  // A negative index is raised to 0 before the cast, since -3 as a size_t would be a huge number
  // and mean the end, not the start.
  auto placements = move_proposal_note(nodes, section_id, parent, index < 0 ? 0 : static_cast<size_t>(index));
  if (!placements) return fail(CoreError::invalid(placements.error()));
  MOR_ASSIGN(auto place, tx.conn.cached("UPDATE exploration_note_proposals SET placed = 1, placed_parent = ?2, "
                                        "placed_position = ?3, updated_at = ?4, rev = rev + 1 WHERE id = ?1"));
  // Every returned placement is written, so a sibling that keeps its place also gets placed = 1
  // and a new rev. Only the placed columns change, which leaves the proposed parent as it was
  // sent. The reset readies the statement for the next bind.
  for (const ProposalPlacement& p : *placements) {
    place.bind(1, p.id).bind(2, p.parent).bind(3, p.position).bind(4, tx.now);
    MOR_TRY(place.run());
    place.reset();
  }
  MOR_TRY(touch_generation(tx, generation_id));
  return generation_id;
}

Result<GenerationView> arrange_proposal(const Vault& vault, std::string_view section_id,
                                        const std::optional<std::string>& parent, int64_t index) {
  return write_tx(vault, [&](WriteTx& tx) -> Result<GenerationView> {
    MOR_ASSIGN(std::string generation_id, arrange_proposal_section(tx, section_id, parent, index));
    // Read on the write's own connection, so the answer includes the places just stored.
    return reload_generation(tx.conn, generation_id);
  });
}

}  // namespace mor
