/*
 * Gathers all parts of a resume brief through one connection inside a single read transaction. The
 * latest checkpoint is loaded before the thoughts, because its creation time decides which of them
 * the query fetches. That one list of thoughts is then split in memory into the open lists and,
 * when there is a checkpoint, into what is new or closed since. A failing step ends the whole
 * brief with its error, so a partly filled one is never answered.
 */
#include "core/services/checkpoints/resume_brief.h"

#include "core/base/text.h"
#include "core/services/checkpoints/checkpoints_read.h"
#include "core/services/checkpoints/snapshot_text.h"
#include "core/services/refs/refs_read.h"
#include "core/vault/read_indexes.h"
#include "core/vault/read_tx.h"

namespace mor {

namespace {

Result<std::vector<Capture>> captures_during(sql::Connection& conn, std::string_view context_id) {
  // The rid breaks ties between captures of the same created_at, so the limit cuts at the same
  // place on each read.
  MOR_ASSIGN(auto stmt, conn.cached("SELECT " + std::string(kCaptureColumns) +
                                    " FROM captures WHERE during_context_id = ?1 AND triage_state = 'inbox' "
                                    "AND done_at IS NULL AND deleted_at IS NULL "
                                    "ORDER BY created_at DESC, rid DESC LIMIT ?2"));
  stmt.bind(1, context_id).bind(2, kCapturesDuringLimit);
  std::vector<Capture> out;
  for (;;) {
    // An error in a step or a row fails the whole list instead of returning a shorter one.
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return out;
    MOR_ASSIGN(Capture capture, capture_from_row(stmt));
    out.push_back(std::move(capture));
  }
}

// The context's live thoughts the brief shows, in stored order: the open
// questions, decisions and actions, and with a checkpoint at `since` those
// created after it or resolved after it. Each part is found by an index of its own.
Result<std::vector<Entry>> brief_entries(sql::Connection& conn, std::string_view context_id,
                                         std::optional<int64_t> since) {
  // Builds one of four statements. UNION drops duplicate rids, so an open question created after
  // the checkpoint, which matches two parts, still comes back once. The outer SELECT sets the
  // order, since the parts guarantee none.
  auto make = [](bool ri, bool with_since) {
    std::string parts = "SELECT rid FROM entries" + index_clause(ri, "read_entries_by_kind") +
                        " WHERE context_id = ?1 AND kind IN ('question', 'decision', 'action') AND state = 'open' "
                        "AND deleted_at IS NULL AND moved_to IS NULL";
    // These two parts do not test kind or moved_to, so they also bring in thoughts of other kinds
    // and ones that were moved; open_of_kind has to filter those out again.
    if (with_since)
      parts += " UNION SELECT rid FROM entries" +
               index_clause(ri, "read_entries_since", "entries_by_context_time") + " WHERE context_id = ?1 "
               "AND deleted_at IS NULL AND created_at > ?2 "
               "UNION SELECT rid FROM entries INDEXED BY entries_resolved WHERE context_id = ?1 "
               "AND resolved_at IS NOT NULL AND deleted_at IS NULL AND resolved_at > ?2";
    return "SELECT " + std::string(kEntryColumns) + " FROM entries WHERE rid IN (" + parts +
           ") ORDER BY created_at, rid";
  };
  // Built once on first use. The first index tells whether the read indexes exist, the second
  // whether there is a checkpoint, so the entries must stay in false, true order.
  static const std::string sql[2][2] = {{make(false, false), make(false, true)}, {make(true, false), make(true, true)}};
  MOR_ASSIGN(auto stmt, conn.cached(sql[conn.has_read_indexes()][since.has_value()]));
  stmt.bind(1, context_id);
  // The statements built without a checkpoint contain no ?2, and binding a parameter that is not
  // there is an error in SQLite.
  if (since) stmt.bind(2, *since);
  return entries_from_rows(stmt);
}

std::vector<Entry> open_of_kind(std::span<const Entry> entries, EntryKind kind) {
  std::vector<Entry> out;
  for (const Entry& e : entries)
    if (is_open_of_kind(e, kind)) out.push_back(e);
  return out;
}

}  // namespace

ResumeSince resume_since(const Checkpoint& last, const Context& now, std::span<const Entry> entries) {
  ResumeSince since;
  const SnapContext& then = last.snapshot.context;
  // Serves the text fields and the optional finish alike; an unset finish differs from any set
  // one.
  auto compare = [&](const char* name, const auto& a, const auto& b) {
    if (a != b) since.changed_fields.emplace_back(name);
  };
  compare("title", now.title, then.title);
  compare("description", now.description, then.description);
  compare("finished", now.finished, then.finished);
  compare("current_state", now.current_state, then.current_state);
  compare("next_action", now.next_action, then.next_action);
  compare("scratchpad", now.scratchpad, then.scratchpad);
  compare("outcome", now.outcome, then.outcome);

  const int64_t at = last.created_at;
  for (const Entry& e : entries) {
    // With a checkpoint at 1000, a thought created at 1100 and resolved at 1300 is only new, and
    // one created at 500 and resolved at 1500 is closed. One created at exactly 1000 and still
    // open, or resolved at 900, goes in neither list. Testing creation first keeps a thought from
    // appearing in both.
    if (e.created_at > at)
      since.new_entries.push_back(e);
    else if (e.resolved_at && *e.resolved_at > at)
      since.closed_entries.push_back(e);
  }
  since.scratchpad_chars_before = static_cast<int64_t>(count_scalars(then.scratchpad));
  since.scratchpad_chars_now = static_cast<int64_t>(count_scalars(now.scratchpad));
  return since;
}

Result<ResumeBrief> build_resume_brief(const Vault& vault, std::string_view context_id) {
  return with_read_tx(*vault.shared, [&](sql::Connection& conn) -> Result<ResumeBrief> {
    ResumeBrief brief;
    // Loaded first, so that a missing context gives NotFound and not a brief with empty lists.
    MOR_ASSIGN(brief.context, load_context(conn, context_id));
    if (brief.context.parent_id) {
      MOR_ASSIGN(auto rows,
                 query_context_summaries(conn, "AND c.id = ?1 AND c.archived_at IS NULL", brief.context.parent_id));
      // An archived or deleted parent gives no row. The brief then has no parent, though the
      // context's parent_id still names one.
      if (!rows.empty()) brief.parent = std::move(rows.front());
    }
    MOR_ASSIGN(brief.children, query_context_summaries(conn, "AND c.parent_id = ?1 AND c.archived_at IS NULL",
                                                       std::string(context_id)));
    MOR_ASSIGN(brief.last_checkpoint, load_latest_checkpoint(conn, context_id));
    std::optional<int64_t> since;
    if (brief.last_checkpoint) since = brief.last_checkpoint->created_at;
    MOR_ASSIGN(std::vector<Entry> entries, brief_entries(conn, context_id, since));
    MOR_ASSIGN(brief.references, list_context_refs(conn, context_id));
    MOR_ASSIGN(brief.captures_during, captures_during(conn, context_id));
    brief.open_questions = open_of_kind(entries, EntryKind::Question);
    brief.active_decisions = open_of_kind(entries, EntryKind::Decision);
    brief.open_actions = open_of_kind(entries, EntryKind::Action);
    // The list still includes old open thoughts, which resume_since passes over. A thought can
    // appear both here and in an open list.
    if (brief.last_checkpoint) brief.since = resume_since(*brief.last_checkpoint, brief.context, entries);
    return brief;
  });
}

}  // namespace mor
