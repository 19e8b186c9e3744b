/*
 * Carries out the user's decisions on a proposal: opening, archiving, restoring and deleting it.
 * Each write begins with read_proposal, which settles who may act and on what, and each real
 * change to the generation goes through write_generation, which raises rev and records the change
 * in the same transaction. A call that finds the wanted state already there returns before that,
 * so it leaves no trace.
 */
#include "core/services/proposals/proposal_shelf.h"

namespace mor {

namespace {

// The actor check, then the proposal itself.
Result<Generation> read_proposal(WriteTx& tx, std::string_view id, std::string_view action) {
  // The actor is checked before the row is read, so anyone but the user gets the same refusal
  // whether or not the id exists.
  MOR_TRY(require_user(tx.actor, action));
  MOR_ASSIGN(Generation generation, get_generation(tx.conn, id));
  MOR_TRY(require_mcp_proposal(generation));
  return generation;
}

// `assignments` sets the changed columns; updated_at and rev follow, with the change.
Status write_generation(WriteTx& tx, const Generation& generation, std::string_view assignments) {
  // The assignments become part of the SQL text, so they must be fixed strings from this code.
  // They may use ?1 for the current time, but a further parameter would have nothing bound to it.
  MOR_ASSIGN(auto s, tx.conn.prepare(std::string("UPDATE exploration_generations SET ") + std::string(assignments) +
                                     ", updated_at = ?1, rev = rev + 1 WHERE id = ?2"));
  s.bind(1, tx.now).bind(2, generation.id);
  MOR_TRY(s.run());
  // The recorded rev matches the row only if `generation` was read in this transaction and not
  // written since, so one read serves one write.
  return record_change(tx, "generation", generation.id, "put", generation.rev + 1);
}

}  // namespace

Status require_mcp_proposal(const Generation& generation) {
  if (generation.provider != "mcp") return fail(CoreError::invalid(std::string(kNotAProposal)));
  return {};
}

Result<Generation> mark_proposal_seen(WriteTx& tx, std::string_view id) {
  MOR_ASSIGN(Generation generation, read_proposal(tx, id, "open a proposal"));
  // Keeps the time of the first opening.
  if (generation.seen_at) return generation;
  MOR_TRY(write_generation(tx, generation, "seen_at = ?1"));
  return get_generation(tx.conn, id);
}

Result<Generation> set_proposal_archived(WriteTx& tx, std::string_view id, bool archived) {
  MOR_ASSIGN(Generation generation, read_proposal(tx, id, "archive a proposal"));
  if (archived == generation.archived_at.has_value()) return generation;
  MOR_TRY(write_generation(tx, generation, archived ? "archived_at = ?1" : "archived_at = NULL"));
  // Read again because `generation` still holds the old rev and archive time.
  return get_generation(tx.conn, id);
}

Status delete_proposal(WriteTx& tx, std::string_view id) {
  MOR_ASSIGN(Generation generation, read_proposal(tx, id, "delete a proposal"));
  // Checked before any section is touched, so a refusal leaves the sections as they were.
  if (generation.status != ConversionStatus::Review)
    return fail(CoreError::invalid(std::string(kOnlyWaitingProposalDeleted)));
  // Only pending sections are rejected; one already decided keeps its decision, time and decider.
  MOR_ASSIGN(auto sections, tx.conn.cached(
                                "UPDATE exploration_note_proposals SET status = 'rejected', decided_at = ?1, "
                                "decided_kind = ?2, decided_identity = ?3, updated_at = ?1 "
                                "WHERE generation_id = ?4 AND status = 'pending'"));
  sections.bind(1, tx.now).bind(2, actor_kind_word(tx.actor.kind)).bind(3, tx.actor.identity).bind(4, id);
  MOR_TRY(sections.run());
  // An earlier seen_at is kept, and an unopened proposal counts as seen from now. archived_at is
  // not touched, so an archived proposal stays archived.
  return write_generation(tx, generation,
                          "status = 'discarded', decided_at = ?1, seen_at = COALESCE(seen_at, ?1)");
}

}  // namespace mor
