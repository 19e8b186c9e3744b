/*
 * Carries out the user's decisions on a conversion's draft: discarding it, retitling it and
 * editing one section. Each entry point first requires a user as actor, then does its reads,
 * checks and updates in one write transaction. The generated text is never overwritten: edits go
 * to separate edited_ columns, where NULL means "as generated". A section that replaces a note the
 * user edited also needs an acceptance, stored as a hash of what was accepted, so a later change
 * of text makes it lapse. Both edits end by touching the conversion and returning a freshly read
 * view.
 */
#include "core/services/conversion/draft_decisions.h"

#include "core/base/text.h"
#include "core/records/note_hash.h"
#include "core/services/proposals/proposal_arrange.h"
#include "core/services/proposals/section_reading.h"
#include "core/vault/write_tx.h"

namespace mor {

namespace {

constexpr std::string_view kNotDiscardable = "only a draft, or a stopped or failed conversion, can be discarded";
constexpr std::string_view kProposalKept =
    "a proposal from an AI app is not discarded: archive it, and it stays here if you want it back";
constexpr std::string_view kNotReplacing = "only a section that replaces a note you edited is accepted this way";
constexpr std::string_view kAcceptFirst =
    "this replaces a note you edited: look at the change and accept it to include it";

// A draft the user may still change: in review and not set aside.
Result<Generation> changeable_draft(WriteTx& tx, std::string_view generation_id) {
  MOR_ASSIGN(Generation generation, get_generation(tx.conn, generation_id));
  if (generation.status != ConversionStatus::Review) return fail(CoreError::invalid(std::string(kDraftFinal)));
  MOR_TRY(ensure_proposal_active(generation.archived_at));
  return generation;
}

// The section as generated, without the user's edits: title and body are the originals that an
// edit is compared with.
struct PendingSection {
  std::string generation_id;
  std::string title;
  std::string body;
  int64_t rev = 0;
  bool replaces = false;
  std::string base_hash;  // empty when none
};

Result<PendingSection> read_pending_section(sql::Connection& conn, std::string_view id) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT generation_id, title, body, rev, findings, base_hash "
                                    "FROM exploration_note_proposals WHERE id = ?1 AND status = 'pending'"));
  stmt.bind(1, id);
  MOR_ASSIGN(bool found, stmt.step());
  // A section already decided is reported as not found as well, because the query admits pending
  // ones only.
  if (!found) return fail(CoreError::not_found("draft section " + std::string(id)));
  PendingSection s;
  MOR_ASSIGN(s.generation_id, stmt.text(0));
  MOR_ASSIGN(s.title, stmt.text(1));
  MOR_ASSIGN(s.body, stmt.text(2));
  MOR_ASSIGN(s.rev, stmt.integer(3));
  MOR_ASSIGN(std::string findings, stmt.text(4));
  MOR_ASSIGN(auto base_hash, stmt.optional_text(5));
  s.replaces = has_replaces_your_edits(findings);
  s.base_hash = base_hash.value_or("");
  return s;
}

// A statement over one row, bound to its id alone.
Status run_for_id(sql::Connection& conn, std::string_view sql, std::string_view id) {
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, id);
  return stmt.run();
}

// One column of the row set to a value (or NULL).
template <class Value>
Status set_column(sql::Connection& conn, std::string_view sql, std::string_view id, const Value& value) {
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, id).bind(2, value);
  return stmt.run();
}

Status apply_section_fields(WriteTx& tx, const DraftEdit& edit, const PendingSection& section) {
  // A reset wins over the rest of the edit: title, body and included in the same request are
  // ignored, and the included flag stays as it was.
  if (edit.reset) {
    return run_for_id(tx.conn, "UPDATE exploration_note_proposals SET edited_title = NULL, edited_body = NULL "
                               "WHERE id = ?1",
                      edit.proposal_id);
  }
  if (edit.title) {
    const std::string trimmed(trim_white_space(*edit.title));
    // Typing the original title again stores NULL, so the section counts as unedited. With the
    // original "Oak", the input " Oak " is trimmed first and also gives NULL.
    const std::optional<std::string> stored = trimmed == section.title ? std::nullopt : std::optional(trimmed);
    MOR_TRY(set_column(tx.conn, "UPDATE exploration_note_proposals SET edited_title = ?2 WHERE id = ?1",
                               edit.proposal_id, stored));
  }
  if (edit.body) {
    // The body is compared and stored exactly as sent; unlike the title it is not trimmed, so an
    // added blank line is an edit.
    const std::optional<std::string> stored = *edit.body == section.body ? std::nullopt : edit.body;
    MOR_TRY(set_column(tx.conn, "UPDATE exploration_note_proposals SET edited_body = ?2 WHERE id = ?1",
                               edit.proposal_id, stored));
  }
  if (edit.included) {
    MOR_TRY(set_column(tx.conn, "UPDATE exploration_note_proposals SET included = ?2 WHERE id = ?1",
                               edit.proposal_id, int64_t{*edit.included ? 1 : 0}));
  }
  return {};
}

Status refuse_replacement(sql::Connection& conn, std::string_view id) {
  // The acceptance goes together with the inclusion, so the section cannot come back later on the
  // strength of an old hash.
  return run_for_id(conn, "UPDATE exploration_note_proposals SET included = 0, accepted_diff_hash = NULL, "
                          "accepted_diff_at = NULL WHERE id = ?1",
                    id);
}

// For a section that replaces an edited note: the acceptance given, kept
// while it still matches, or the section left out until it is accepted again.
Status decide_replacement(WriteTx& tx, const DraftEdit& edit, const PendingSection& section) {
  // Reads the row again because the edit's fields have just been written: the hash must cover the
  // text as it now stands, not the one in `section`.
  MOR_ASSIGN(auto read, tx.conn.cached("SELECT COALESCE(edited_title, title), COALESCE(edited_body, body), "
                                       "accepted_diff_hash FROM exploration_note_proposals WHERE id = ?1"));
  read.bind(1, edit.proposal_id);
  MOR_ASSIGN(bool found, read.step());
  if (!found) return fail(CoreError::not_found("draft section " + edit.proposal_id));
  MOR_ASSIGN(std::string title, read.text(0));
  MOR_ASSIGN(std::string body, read.text(1));
  MOR_ASSIGN(auto stored, read.optional_text(2));
  // Ends the read before the same row is updated below.
  read.reset();
  // The hash depends on the base note's hash, the title and the body, so a change to one of them
  // no longer matches the stored acceptance.
  const std::string hash = accepted_diff_hash(section.base_hash, title, body);

  // An absent accept_replacement equals neither true nor false, so it falls through both tests to
  // the comparison with the stored hash.
  if (edit.accept_replacement == true) {
    MOR_ASSIGN(auto accept, tx.conn.cached("UPDATE exploration_note_proposals SET included = 1, "
                                           "accepted_diff_hash = ?2, accepted_diff_at = ?3 WHERE id = ?1"));
    accept.bind(1, edit.proposal_id).bind(2, hash).bind(3, tx.now);
    return accept.run();
  }
  if (edit.accept_replacement == false) return refuse_replacement(tx.conn, edit.proposal_id);
  // Still accepted: the included flag written earlier stands, so a section can be left out and put
  // back without a new acceptance.
  if (stored == hash) return {};
  // Asking for inclusion without a matching acceptance is an error. Other edits go through but
  // leave the section out: after an accepted body is changed, the hashes differ and included
  // becomes 0.
  if (edit.included == true) return fail(CoreError::invalid(std::string(kAcceptFirst)));
  return refuse_replacement(tx.conn, edit.proposal_id);
}

}  // namespace

Status discard_generation(const Vault& vault, std::string_view generation_id) {
  MOR_TRY(require_user(vault.actor, "discard a draft"));
  return write_tx(vault, [&](WriteTx& tx) -> Status {
    MOR_ASSIGN(Generation generation, get_generation(tx.conn, generation_id));
    // A conversion already discarded is refused too, so a repeated call does not raise the
    // revision again.
    if (generation.status != ConversionStatus::Review && generation.status != ConversionStatus::Failed &&
        generation.status != ConversionStatus::Stopped)
      return fail(CoreError::invalid(std::string(kNotDiscardable)));
    if (generation.provider == "mcp") return fail(CoreError::invalid(std::string(kProposalKept)));
    // Only pending sections are rejected; those decided earlier keep their time and the identity
    // of who decided.
    MOR_ASSIGN(auto reject, tx.conn.cached("UPDATE exploration_note_proposals SET status = 'rejected', "
                                           "decided_at = ?2, decided_kind = ?3, decided_identity = ?4, "
                                           "updated_at = ?2 WHERE generation_id = ?1 AND status = 'pending'"));
    reject.bind(1, generation_id).bind(2, tx.now).bind(3, actor_kind_word(tx.actor.kind)).bind(4, tx.actor.identity);
    MOR_TRY(reject.run());
    MOR_ASSIGN(auto discard, tx.conn.cached("UPDATE exploration_generations SET status = 'discarded', "
                                            "decided_at = ?2, updated_at = ?2, rev = rev + 1 WHERE id = ?1"));
    discard.bind(1, generation_id).bind(2, tx.now);
    MOR_TRY(discard.run());
    // The revision was read in this same transaction, so adding 1 gives the value the UPDATE has
    // just stored.
    return record_change(tx, "generation", generation_id, "put", generation.rev + 1);
  });
}

Result<GenerationView> retitle_draft(const Vault& vault, std::string_view generation_id,
                                     const std::optional<std::string>& title) {
  MOR_TRY(require_user(vault.actor, "edit a draft"));
  return write_tx(vault, [&](WriteTx& tx) -> Result<GenerationView> {
    MOR_ASSIGN(Generation generation, changeable_draft(tx, generation_id));
    // Stays empty, and so clears the edited title, when no title is given or when the normalised
    // one equals the conversion's own.
    std::optional<std::string> stored;
    if (title) {
      std::string normalised = normalize_notebook_title(*title);
      if (normalised != generation.title) stored = std::move(normalised);
    }
    MOR_TRY(set_column(tx.conn, "UPDATE exploration_generations SET edited_title = ?2 WHERE id = ?1",
                               generation_id, stored));
    MOR_TRY(touch_generation(tx, generation_id));
    return reload_generation(tx.conn, generation_id);
  });
}

Result<GenerationView> edit_draft_section(const Vault& vault, const DraftEdit& edit) {
  MOR_TRY(require_user(vault.actor, "edit a draft"));
  return write_tx(vault, [&](WriteTx& tx) -> Result<GenerationView> {
    // Comes first because only the section's row tells which conversion has to be checked.
    MOR_ASSIGN(PendingSection section, read_pending_section(tx.conn, edit.proposal_id));
    // Tests whether an answer is present, not which one: declining is refused as well when there
    // is nothing to replace.
    if (!section.replaces && edit.accept_replacement) return fail(CoreError::invalid(std::string(kNotReplacing)));
    // Called for its check alone; a draft that is final or set aside stops the edit before
    // anything is written.
    MOR_TRY(changeable_draft(tx, section.generation_id));
    MOR_TRY(apply_section_fields(tx, edit, section));
    MOR_ASSIGN(auto bump, tx.conn.cached("UPDATE exploration_note_proposals SET updated_at = ?2, rev = ?3 WHERE id = ?1"));
    // One edit raises the revision once, however many fields it changes: from 4 to 5 for a title
    // and body sent together.
    bump.bind(1, edit.proposal_id).bind(2, tx.now).bind(3, section.rev + 1);
    MOR_TRY(bump.run());
    // Must follow apply_section_fields, as it judges the stored text and may override the included
    // flag written there.
    if (section.replaces) MOR_TRY(decide_replacement(tx, edit, section));
    MOR_TRY(touch_generation(tx, section.generation_id));
    return reload_generation(tx.conn, section.generation_id);
  });
}

}  // namespace mor
