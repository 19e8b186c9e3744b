/*
 * Turns a draft in review into notes of a notebook within one transaction. approve_in checks the
 * draft's state and the user's acceptances, opens the notebook, then walks the sections in outline
 * order and writes or rejects them. Approval holds what the sections share: the arranged parents,
 * the notes applied so far and whether a replacement went stale. The context links and the draft's
 * closing come last, because they need the notebook's id, the change numbers of the written notes
 * and the stale flag.
 */
#include "core/services/proposals/approve_generation.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/ids.h"
#include "core/base/text.h"
#include "core/records/note_hash.h"
#include "core/services/conversion/generation.h"
#include "core/services/proposals/approval_notes.h"
#include "core/services/proposals/proposal_arrange.h"
#include "core/services/proposals/proposal_tree.h"
#include "core/services/proposals/section_reading.h"

namespace mor {

namespace {

// Limit on the "provider/model" text that becomes the writer's identity; draft_writer cuts a
// longer one.
constexpr size_t kWriterIdentityChars = 200;

// A pending section as stored, with the proposed text and the user's text side by side. The two
// fall back separately: a section with just a new title still takes the proposed body.
struct PendingSection {
  std::string id;
  std::string title;
  std::string body;
  std::optional<std::string> edited_title;
  std::optional<std::string> edited_body;
  bool included = false;
  std::string sources;
  std::string op;
  std::optional<std::string> target_note_id;
  std::optional<int64_t> base_rev;
  std::string findings;
  std::optional<std::string> base_hash;
  std::optional<std::string> accepted_diff_hash;

  const std::string& effective_title() const { return edited_title ? *edited_title : title; }
  const std::string& effective_body() const { return edited_body ? *edited_body : body; }
  // Presence counts, not difference: an edited title equal to the proposed one still makes the
  // section the user's.
  bool edited() const { return edited_title || edited_body; }
};

// Sections already decided are not loaded, so nothing later can decide them again. The order here
// settles which unaccepted replacement is reported first; the order of writing comes from the
// outline.
Result<std::vector<PendingSection>> load_pending_sections(sql::Connection& conn, std::string_view generation_id) {
  MOR_ASSIGN(auto s, conn.cached("SELECT id, title, body, edited_title, edited_body, included, sources, op, "
                                 "target_note_id, base_rev, findings, base_hash, accepted_diff_hash FROM "
                                 "exploration_note_proposals WHERE generation_id = ?1 AND status = 'pending' "
                                 "ORDER BY position, id"));
  s.bind(1, generation_id);
  std::vector<PendingSection> out;
  while (true) {
    MOR_ASSIGN(bool row, s.step());
    if (!row) break;
    PendingSection p;
    MOR_ASSIGN(p.id, s.text(0));
    MOR_ASSIGN(p.title, s.text(1));
    MOR_ASSIGN(p.body, s.text(2));
    MOR_ASSIGN(p.edited_title, s.optional_text(3));
    MOR_ASSIGN(p.edited_body, s.optional_text(4));
    MOR_ASSIGN(p.included, s.flag(5));
    MOR_ASSIGN(p.sources, s.text(6));
    MOR_ASSIGN(p.op, s.text(7));
    MOR_ASSIGN(p.target_note_id, s.optional_text(8));
    MOR_ASSIGN(p.base_rev, s.optional_integer(9));
    MOR_ASSIGN(p.findings, s.text(10));
    MOR_ASSIGN(p.base_hash, s.optional_text(11));
    MOR_ASSIGN(p.accepted_diff_hash, s.optional_text(12));
    out.push_back(std::move(p));
  }
  return out;
}

// Every included replacement of the user's edits carries the acceptance of exactly this change.
Status require_accepted_replacements(const std::vector<PendingSection>& sections) {
  for (const PendingSection& s : sections) {
    if (!s.included || !has_replaces_your_edits(s.findings)) continue;
    // The hash covers the note's text as the draft knew it and the title and body about to be
    // written, so an edit made after the acceptance makes the stored hash stop matching.
    const std::string now = accepted_diff_hash(s.base_hash.value_or(""), s.effective_title(), s.effective_body());
    // An optional without a value differs from a string, so a section that was never accepted is
    // refused by the same comparison.
    if (s.accepted_diff_hash != now)
      return fail(CoreError::invalid("\u201C" + std::string(trim_white_space(s.effective_title())) +
                                     "\u201D replaces a note you edited: look at the change and accept it, or leave it out"));
  }
  return {};
}

// The model that wrote the draft: the application's name for a proposal, else
// the model of the conversion's newest completed write request.
Result<Actor> draft_writer(sql::Connection& conn, const Generation& generation) {
  std::string model = generation.requested_model;
  if (generation.provider != "mcp") {
    // NULLIF turns an empty model into null, so the requested model stands in for it. Requests
    // created at the same moment are told apart by rowid, the later insert first.
    MOR_ASSIGN(auto s, conn.cached("SELECT COALESCE(NULLIF(model, ''), requested_model) FROM synthesis_chunks "
                                   "WHERE generation_id = ?1 AND stage = 'write' AND status = 'complete' "
                                   "ORDER BY created_at DESC, rowid DESC LIMIT 1"));
    s.bind(1, generation.id);
    MOR_ASSIGN(bool row, s.step());
    // Without such a request there is no model to name, and approval stops before it has written
    // anything.
    if (!row) return fail(CoreError::db(SQLITE_DONE, "no completed write request of conversion " + generation.id));
    MOR_ASSIGN(model, s.text(0));
  }
  return make_actor(ActorKind::Assistant, first_scalars(generation.provider + "/" + model, kWriterIdentityChars));
}

// Returns the id of the notebook to write into. A draft that names one reuses it if it is live;
// otherwise a notebook signed by the approver is inserted and logged.
Result<std::string> open_notebook(WriteTx& tx, const Generation& generation) {
  if (generation.exploration_id) {
    MOR_ASSIGN(auto s, tx.conn.cached("SELECT EXISTS (SELECT 1 FROM explorations WHERE id = ?1 AND deleted_at IS NULL)"));
    s.bind(1, *generation.exploration_id);
    MOR_ASSIGN(bool row, s.step());
    // A query that gives no row counts as not live, the same as a stored 0.
    MOR_ASSIGN(bool live, row ? s.flag(0) : Result<bool>(false));
    if (!live) return fail(CoreError::invalid(std::string(kUpdatedNotebookDeleted)));
    return *generation.exploration_id;
  }
  std::string id = new_uuid_v7();
  MOR_ASSIGN(auto s, tx.conn.cached("INSERT INTO explorations(id, title, created_at, updated_at, origin_kind, "
                                    "origin_identity) VALUES (?1, ?2, ?3, ?3, ?4, ?5)"));
  // The user's title for the draft goes before the generated one, and either is normalized before
  // it is stored.
  s.bind(1, id).bind(2, normalize_notebook_title(generation.edited_title.value_or(generation.title))).bind(3, tx.now);
  s.bind(4, actor_kind_word(tx.actor.kind)).bind(5, tx.actor.identity);
  MOR_TRY(s.run());
  MOR_TRY(record_change(tx, "exploration", id, "put", 1));
  return id;
}

// Stores the outcome and signs it with the transaction's actor. A null notebook_id keeps the
// stored exploration_id through COALESCE, which is how a rejected section stays unattached; a null
// result_note is written as it is.
Status decide_section(WriteTx& tx, std::string_view section_id, std::string_view status,
                      const std::optional<std::string>& result_note, const std::optional<std::string>& notebook_id) {
  MOR_ASSIGN(auto s, tx.conn.cached("UPDATE exploration_note_proposals SET status = ?2, result_note_id = ?3, "
                                    "exploration_id = COALESCE(?4, exploration_id), decided_at = ?5, "
                                    "decided_kind = ?6, decided_identity = ?7, updated_at = ?5 WHERE id = ?1"));
  s.bind(1, section_id).bind(2, status).bind(3, result_note).bind(4, notebook_id).bind(5, tx.now);
  s.bind(6, actor_kind_word(tx.actor.kind)).bind(7, tx.actor.identity);
  return s.run();
}

// Empty for a note that is gone or deleted, so apply can treat that the same as a changed rev.
Result<std::optional<int64_t>> live_note_rev(sql::Connection& conn, std::string_view note_id) {
  MOR_ASSIGN(auto s, conn.cached("SELECT rev FROM exploration_notes WHERE id = ?1 AND deleted_at IS NULL"));
  s.bind(1, note_id);
  MOR_ASSIGN(bool row, s.step());
  if (!row) return std::optional<int64_t>{};
  MOR_ASSIGN(int64_t rev, s.integer(0));
  return std::optional<int64_t>(rev);
}

// Where the sections go: each one's arranged parent, and the applied notes so far.
struct Placing {
  // Holds every pending node, including those left out, with no value for a section at the top
  // level.
  std::unordered_map<std::string, std::optional<std::string>> parent_of;
  // Maps a section's id to the id of its note. Rejected and stale sections do not get in, so their
  // children look further up.
  std::unordered_map<std::string, std::string> applied;

  // The note of the nearest applied section above, walking the arranged parents.
  std::optional<std::string> applied_parent_note(const std::string& section_id) const {
    // With D under C under B under A, and B and C left out, D's walk finds no note for C or B and
    // returns A's. An unknown section or a chain that reaches the top gives none.
    auto parent = parent_of.find(section_id);
    // The step count ends the walk even if the stored parents form a loop.
    for (size_t steps = 0; parent != parent_of.end() && parent->second && steps <= parent_of.size(); ++steps) {
      auto note = applied.find(*parent->second);
      if (note != applied.end()) return note->second;
      parent = parent_of.find(*parent->second);
    }
    return std::nullopt;
  }
};

// The state of one approval. The members are references to locals of approve_in and to its
// transaction, so an Approval must not outlive that call.
struct Approval {
  WriteTx& tx;
  const Generation& generation;
  const std::string& notebook_id;
  const Actor& writer;
  Placing placing;
  bool any_stale = false;

  // One included section: its note written, its sources recorded, its decision.
  Status apply(const PendingSection& s) {
    // An edited section gets no generated hash and is signed by the approver; an unedited one gets
    // the hash of exactly the text being written and the model as its writer.
    const SectionText text{s.effective_title(), s.effective_body(),
                           s.edited() ? std::nullopt
                                      : std::optional(note_text_hash(s.effective_title(), s.effective_body())),
                           s.edited() ? tx.actor : writer};
    std::string result;
    if (s.op == "replace") {
      std::optional<int64_t> rev;
      if (s.target_note_id) {
        MOR_ASSIGN(rev, live_note_rev(tx.conn, *s.target_note_id));
      }
      // A note that is gone, a section without a base rev and a rev that moved on all count as
      // stale. A draft made from rev 1 does not overwrite a note now at rev 2.
      if (!rev || !s.base_rev || *rev != *s.base_rev) {
        any_stale = true;
        // This returns success, so the remaining sections still go in; `any_stale` later makes the
        // draft partly_applied.
        return decide_section(tx, s.id, "stale", std::nullopt, notebook_id);
      }
      MOR_TRY(replace_note_text(tx, *s.target_note_id, text));
      result = *s.target_note_id;
    } else {
      // For a section that is not a replacement, target_note_id names the note to sit beside, used
      // when no applied section lies above it.
      MOR_ASSIGN(result, write_new_note(tx, notebook_id, placing.applied_parent_note(s.id), s.target_note_id, text));
    }
    // Recorded once the note exists, so sections nested below can find it as their parent.
    placing.applied.emplace(s.id, result);
    // The note is already written when an unreadable list fails here; the error leaves the
    // transaction, which takes the note back with it.
    MOR_ASSIGN(auto sources, read_proposal_sources(s.sources));
    MOR_TRY(record_note_sources(tx, result, generation.id, sources));
    return decide_section(tx, s.id, s.edited() ? "accepted_edited" : "accepted", result, notebook_id);
  }
};

// The number of the newest logged change, or 0 while the log is empty.
Result<int64_t> latest_change_seq(sql::Connection& conn) {
  MOR_ASSIGN(auto s, conn.cached("SELECT COALESCE(MAX(seq), 0) FROM change_log"));
  MOR_ASSIGN(bool row, s.step());
  if (!row) return int64_t{0};
  return s.integer(0);
}

// The notebook draws on every context the draft was made from; a removed link comes back.
Status link_source_contexts(WriteTx& tx, const Generation& generation, std::string_view notebook_id) {
  std::optional<int64_t> synced_seq;
  if (generation.provider != "mcp") {
    // Read after the notes are logged and before close_draft logs the draft, so the mark covers
    // the notebook's own new notes but not the closing change. For "mcp" the mark stays empty: a
    // new link gets null and an existing one keeps its old value.
    MOR_ASSIGN(synced_seq, latest_change_seq(tx.conn));
  }
  std::vector<std::string> contexts = generation.scope.sources;
  // A scope that lists no sources stands for its single context.
  if (contexts.empty()) contexts.push_back(generation.scope.context_id);
  // There is no filter on deleted_at, so a removed link is found and revived instead of getting a
  // second row.
  MOR_ASSIGN(auto find, tx.conn.cached("SELECT id, rev FROM exploration_contexts WHERE exploration_id = ?1 AND "
                                       "context_id = ?2"));
  MOR_ASSIGN(auto revive, tx.conn.cached("UPDATE exploration_contexts SET deleted_at = NULL, synced_seq = "
                                         "COALESCE(?2, synced_seq), updated_at = ?3, rev = ?4 WHERE id = ?1"));
  MOR_ASSIGN(auto insert, tx.conn.cached("INSERT INTO exploration_contexts(id, exploration_id, context_id, role, "
                                         "synced_seq, created_at, updated_at, origin_kind, origin_identity) "
                                         "VALUES (?1, ?2, ?3, 'source', ?4, ?5, ?5, ?6, ?7)"));
  for (const std::string& context_id : contexts) {
    find.bind(1, notebook_id).bind(2, context_id);
    MOR_ASSIGN(bool found, find.step());
    if (found) {
      MOR_ASSIGN(std::string link_id, find.text(0));
      MOR_ASSIGN(int64_t rev, find.integer(1));
      // The id and rev are taken out first because the reset ends the row; the statement must be
      // reset before the next context is bound.
      find.reset();
      // A link that was still live takes this path too, so its rev rises and its mark moves with
      // each approval.
      revive.bind(1, link_id).bind(2, synced_seq).bind(3, tx.now).bind(4, rev + 1);
      MOR_TRY(revive.run());
      revive.reset();
      continue;
    }
    find.reset();
    insert.bind(1, new_uuid_v7()).bind(2, notebook_id).bind(3, context_id).bind(4, synced_seq).bind(5, tx.now);
    insert.bind(6, actor_kind_word(tx.actor.kind)).bind(7, tx.actor.identity);
    MOR_TRY(insert.run());
    insert.reset();
  }
  return {};
}

Status close_draft(WriteTx& tx, const Generation& generation, std::string_view notebook_id, bool any_stale) {
  // COALESCE keeps the first time the draft was seen and fills in the approval time when there is
  // none.
  MOR_ASSIGN(auto s, tx.conn.cached("UPDATE exploration_generations SET status = ?2, exploration_id = ?3, "
                                    "decided_at = ?4, updated_at = ?4, rev = rev + 1, seen_at = COALESCE(seen_at, ?4) "
                                    "WHERE id = ?1"));
  s.bind(1, generation.id).bind(2, any_stale ? "partly_applied" : "applied").bind(3, notebook_id).bind(4, tx.now);
  MOR_TRY(s.run());
  // The draft was loaded in this same transaction, so its rev plus one equals what the UPDATE
  // stored.
  return record_change(tx, "generation", generation.id, "put", generation.rev + 1);
}

// The steps of an approval in their required order. An error returned from here leaves through
// write_tx, whether it comes from a check or from a later write.
Result<std::string> approve_in(WriteTx& tx, std::string_view generation_id) {
  MOR_ASSIGN(Generation generation, get_generation(tx.conn, generation_id));
  if (generation.status != ConversionStatus::Review) return fail(CoreError::invalid(std::string(kOnlyReviewApproved)));
  MOR_TRY(ensure_proposal_active(generation.archived_at));
  MOR_ASSIGN(auto sections, load_pending_sections(tx.conn, generation.id));
  MOR_TRY(require_accepted_replacements(sections));
  // none_of is also true for an empty list, so a draft with no pending sections is refused here as
  // well.
  if (std::ranges::none_of(sections, &PendingSection::included))
    return fail(CoreError::invalid(std::string(kEverySectionLeftOut)));

  MOR_ASSIGN(auto nodes, load_pending_nodes(tx.conn, generation.id));
  MOR_ASSIGN(Actor writer, draft_writer(tx.conn, generation));
  MOR_ASSIGN(std::string notebook_id, open_notebook(tx, generation));
  Approval approval{tx, generation, notebook_id, writer, {}, false};
  // The parents are filled in before the walk, left-out sections included, because
  // applied_parent_note passes through them on its way up.
  for (const ProposalNode& node : nodes) approval.placing.parent_of.emplace(node.id, effective_placement(node).parent);
  // The keys view the ids inside `sections` and the values point at its elements, so the vector
  // must not change while this map is in use.
  std::unordered_map<std::string_view, const PendingSection*> by_id;
  for (const PendingSection& s : sections) by_id.emplace(s.id, &s);

  // A parent has to come before its children here: applied_parent_note sees just the notes written
  // so far.
  for (const OutlineEntry& entry : proposal_outline(nodes)) {
    auto found = by_id.find(nodes[entry.index].id);
    if (found == by_id.end()) continue;
    const PendingSection& s = *found->second;
    if (s.included)
      MOR_TRY(approval.apply(s));
    else
      MOR_TRY(decide_section(tx, s.id, "rejected", std::nullopt, std::nullopt));
  }
  // This follows the sections so that the sync mark takes in the changes they logged.
  MOR_TRY(link_source_contexts(tx, generation, notebook_id));
  MOR_TRY(close_draft(tx, generation, notebook_id, approval.any_stale));
  return notebook_id;
}

}  // namespace

Result<std::string> approve_generation(const Vault& vault, const Actor& approver, std::string_view generation_id) {
  // The checks run inside the write too, so the state that was checked is the state that gets
  // changed.
  return write_tx(vault, approver, [&](WriteTx& tx) { return approve_in(tx, generation_id); });
}

}  // namespace mor
