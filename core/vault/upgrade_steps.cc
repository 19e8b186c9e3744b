/*
 * Carries existing rows through four schema upgrades, writing over the caller's connection. None
 * of the functions opens or ends a transaction: an early error return leaves partial writes
 * behind, and the caller's rollback removes them. The version 2 and version 11 steps also add
 * change-log rows, and version 2 records revisions, while versions 17 and 18 rewrite stored
 * history and the schema text directly. Version 11 comes in two halves: a snapshot taken while the
 * old column still exists, then a migration that checks its result against that snapshot.
 */
#include "core/vault/upgrade_steps.h"

#include <fmt/format.h>

#include "core/base/clock.h"
#include "core/base/ids.h"
#include "core/base/json.h"
#include "core/records/context.h"
#include "core/records/entry.h"
#include "core/records/notebook_title.h"
#include "core/vault/recorders.h"

namespace mor {

// ---- version 2 --------------------------------------------------------------

Status convert_scratchpads(sql::Connection& conn, std::string_view device_id) {
  // One timestamp serves the whole run, so each new thought and its emptied context carry the same
  // updated_at.
  const int64_t now = now_ms();
  struct Pad {
    std::string id, scratchpad;
    int64_t created_at;
  };
  std::vector<Pad> pads;
  {
    // SQLite's one-argument trim strips spaces only, so a pad of four spaces is skipped. The rows
    // are collected before any write because the loop below updates the same contexts table this
    // query scans.
    MOR_ASSIGN(auto stmt, conn.prepare("SELECT id, scratchpad, created_at FROM contexts "
                                       "WHERE deleted_at IS NULL AND trim(scratchpad) <> ''"));
    for (;;) {
      MOR_ASSIGN(bool row, stmt.step());
      if (!row) break;
      Pad pad;
      MOR_ASSIGN(pad.id, stmt.text(0));
      MOR_ASSIGN(pad.scratchpad, stmt.text(1));
      MOR_ASSIGN(pad.created_at, stmt.integer(2));
      pads.push_back(std::move(pad));
    }
  }
  for (const Pad& pad : pads) {
    Entry thought;
    // The struct feeds only the revision, while the INSERT spells out kind, rationale and state
    // itself. The two must agree, or the recorded revision would describe a different thought from
    // the stored one.
    thought.id = new_uuid_v7();
    thought.context_id = pad.id;
    thought.body = pad.scratchpad;  // exactly as stored, not trimmed
    {
      // The thought takes the context's created_at, so it is dated as old as its context, but its
      // updated_at is the time of the upgrade.
      MOR_ASSIGN(auto insert, conn.prepare("INSERT INTO entries(id, context_id, kind, body, rationale, state, "
                                           "created_at, updated_at) VALUES (?1, ?2, 'thought', ?3, '', 'open', ?4, ?5)"));
      insert.bind(1, thought.id).bind(2, pad.id).bind(3, pad.scratchpad).bind(4, pad.created_at).bind(5, now);
      MOR_TRY(insert.run());
    }
    TextMap entry_fields = entry_revision_fields(thought);
    MOR_TRY(record_revision(conn, now, device_id, std::nullopt, {"entry", thought.id, 1, &entry_fields}));
    MOR_TRY(insert_change_log(conn, now, std::nullopt, "entry", thought.id, "put", 1));

    {
      // Emptying the pad is a real edit of the context, so rev goes up too: a context at rev 1 is
      // logged below at rev 2.
      MOR_ASSIGN(auto update, conn.prepare("UPDATE contexts SET scratchpad = '', updated_at = ?2, rev = rev + 1 "
                                           "WHERE id = ?1"));
      update.bind(1, pad.id).bind(2, now);
      MOR_TRY(update.run());
    }
    // The revision is built from the row as it now stands, with the raised rev and the empty
    // scratchpad. Column order must suit context_from_row. The CASE lets through only 'completed'
    // and 'abandoned'; any other status, such as 'active', reads as NULL.
    MOR_ASSIGN(auto read_back,
               conn.prepare("SELECT id, parent_id, title, description, CASE WHEN status IN ('completed', "
                            "'abandoned') THEN status END, current_state, next_action, scratchpad, outcome, "
                            "last_active_at, created_at, updated_at, rev FROM contexts WHERE id = ?1"));
    read_back.bind(1, pad.id);
    MOR_ASSIGN(bool found, read_back.step());
    if (!found) return fail(CoreError::db(SQLITE_DONE, "context " + pad.id + " vanished during the upgrade"));
    MOR_ASSIGN(Context context, context_from_row(read_back));
    TextMap context_fields = context_revision_fields(context);
    MOR_TRY(record_revision(conn, now, device_id, std::nullopt, {"context", context.id, context.rev, &context_fields}));
    MOR_TRY(insert_change_log(conn, now, std::nullopt, "context", context.id, "put", context.rev));
  }
  return {};
}

// ---- version 11 -------------------------------------------------------------

namespace {

// These three queries run both before and after the upgrade, so they may name only columns present
// at both times. title is left out because the step sets it and entry_id because the step drops
// it. rev and updated_at are included, so changing either makes the check fail. The fixed ORDER BY
// matters because a fingerprint depends on row order.
constexpr std::string_view kNotebooksQuery =
    "SELECT rid, id, created_at, updated_at, deleted_at, rev, origin_kind, origin_identity FROM explorations "
    "ORDER BY rid";
constexpr std::string_view kNotesQuery =
    "SELECT rid, id, exploration_id, title, body, position, created_at, updated_at, deleted_at, rev, origin_kind, "
    "origin_identity FROM exploration_notes ORDER BY rid";
constexpr std::string_view kNoteHistoryQuery =
    "SELECT rowid, id, note_id, rev, title, body, device_id, actor_kind, actor_identity, created_at FROM "
    "exploration_note_revisions ORDER BY rowid";

// The promise that nothing was changed comes true through the caller's rollback; by the time most
// checks run, links and titles have already been written.
CoreError notebook_check_failed(std::string_view reason) {
  return CoreError::invalid(fmt::format("the notebook upgrade did not check out ({}); nothing was changed", reason));
}

// An empty argument is not bound, and SQLite treats an unbound parameter as NULL, so an equality
// test on it matches no row and the count is 0.
Result<int64_t> count(sql::Connection& conn, std::string_view sql, std::string_view a = {}, std::string_view b = {}) {
  MOR_ASSIGN(auto stmt, conn.prepare(sql));
  if (!a.empty()) stmt.bind(1, a);
  if (!b.empty()) stmt.bind(2, b);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return fail(CoreError::db(SQLITE_DONE, "no count"));
  return stmt.integer(0);
}

}  // namespace

Result<NotebookUpgrade> read_notebooks_before_upgrade(sql::Connection& conn) {
  NotebookUpgrade before;
  // Deleted notebooks are included on purpose: they need a link and a title as well, and the final
  // link count expects one link per row.
  MOR_ASSIGN(auto stmt, conn.prepare("SELECT id, entry_id FROM explorations ORDER BY rid"));
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    MOR_ASSIGN(std::string notebook, stmt.text(0));
    MOR_ASSIGN(std::string thought, stmt.text(1));
    before.pairs.emplace_back(std::move(notebook), std::move(thought));
  }
  MOR_ASSIGN(before.notebooks, table_fingerprint(conn, kNotebooksQuery));
  MOR_ASSIGN(before.notes, table_fingerprint(conn, kNotesQuery));
  MOR_ASSIGN(before.note_history, table_fingerprint(conn, kNoteHistoryQuery));
  return before;
}

Status migrate_notebooks(sql::Connection& conn, const NotebookUpgrade& before) {
  const int64_t now = now_ms();
  for (const auto& [notebook, thought] : before.pairs) {
    std::string link_id = new_uuid_v7();
    {
      // Both link timestamps come from the notebook's created_at, so a notebook created at 50 and
      // updated at 60 gives a link stamped 50/50. If the notebook is absent, this inserts nothing
      // without an error, and the state lookup further down reports it.
      MOR_ASSIGN(auto insert,
                 conn.prepare("INSERT INTO exploration_thought_links(id, exploration_id, thought_id, created_at, "
                              "updated_at, origin_kind, origin_identity) SELECT ?1, id, ?2, created_at, created_at, "
                              "origin_kind, origin_identity FROM explorations WHERE id = ?3"));
      insert.bind(1, link_id).bind(2, thought).bind(3, notebook);
      MOR_TRY(insert.run());
    }
    MOR_TRY(insert_change_log(conn, now, std::nullopt, "exploration_link", link_id, "put", 1));

    // There is no deleted_at filter, so a thought that was soft-deleted still supplies the title.
    MOR_ASSIGN(auto body_stmt, conn.prepare("SELECT body FROM entries WHERE id = ?1"));
    body_stmt.bind(1, thought);
    MOR_ASSIGN(bool has_body, body_stmt.step());
    if (!has_body) return fail(CoreError::db(SQLITE_DONE, "the thought " + thought + " of a notebook is missing"));
    MOR_ASSIGN(std::string body, body_stmt.text(0));
    {
      // Only title is set. Raising rev or updated_at here would make the notebook fingerprint
      // differ and stop the upgrade.
      MOR_ASSIGN(auto update, conn.prepare("UPDATE explorations SET title = ?2 WHERE id = ?1"));
      update.bind(1, notebook).bind(2, title_from_thought(body));
      MOR_TRY(update.run());
    }
    // The log entry repeats the notebook's current rev, and a deleted notebook is logged as
    // "delete" so that the entry matches its state.
    MOR_ASSIGN(auto state, conn.prepare("SELECT rev, deleted_at IS NOT NULL FROM explorations WHERE id = ?1"));
    state.bind(1, notebook);
    MOR_ASSIGN(bool has_notebook, state.step());
    if (!has_notebook) return fail(CoreError::db(SQLITE_DONE, "notebook " + notebook + " is missing"));
    MOR_ASSIGN(int64_t rev, state.integer(0));
    MOR_ASSIGN(bool deleted, state.flag(1));
    MOR_TRY(insert_change_log(conn, now, std::nullopt, "exploration", notebook, deleted ? "delete" : "put", rev));
  }

  // The index has to go first, since SQLite refuses to drop a column that an index uses. From here
  // on, before.pairs is the only record of which thought a notebook had.
  MOR_TRY(conn.exec("DROP INDEX explorations_by_entry; ALTER TABLE explorations DROP COLUMN entry_id;"));

  for (const auto& [notebook, thought] : before.pairs) {
    MOR_ASSIGN(int64_t links, count(conn,
                                    "SELECT COUNT(*) FROM exploration_thought_links WHERE exploration_id = ?1 AND "
                                    "thought_id = ?2 AND deleted_at IS NULL",
                                    notebook, thought));
    if (links != 1) return fail(notebook_check_failed("a notebook lost the link to its thought"));
  }
  // Together with the loop above this rules out extras: each pair has exactly one live link, and
  // the total equals the number of pairs, so no stray link can exist.
  MOR_ASSIGN(int64_t all_links, count(conn, "SELECT COUNT(*) FROM exploration_thought_links"));
  if (all_links != static_cast<int64_t>(before.pairs.size()))
    return fail(notebook_check_failed("the number of links differs from the number of notebooks"));
  MOR_ASSIGN(TableFingerprint notebooks, table_fingerprint(conn, kNotebooksQuery));
  if (notebooks != before.notebooks) return fail(notebook_check_failed("a notebook changed"));
  MOR_ASSIGN(TableFingerprint notes, table_fingerprint(conn, kNotesQuery));
  if (notes != before.notes) return fail(notebook_check_failed("a note changed"));
  // kNotesQuery does not cover parent_id, so it gets its own check: right after the upgrade every
  // note must still be at the top level.
  MOR_ASSIGN(int64_t moved, count(conn, "SELECT COUNT(*) FROM exploration_notes WHERE parent_id IS NOT NULL"));
  if (moved != 0) return fail(notebook_check_failed("a note was moved"));
  MOR_ASSIGN(TableFingerprint history, table_fingerprint(conn, kNoteHistoryQuery));
  if (history != before.note_history) return fail(notebook_check_failed("the history of a note changed"));
  MOR_ASSIGN(auto fk, conn.prepare("PRAGMA foreign_key_check"));
  MOR_ASSIGN(bool broken, fk.step());
  if (broken) return fail(notebook_check_failed("a reference is broken"));
  return {};
}

// ---- version 17 -------------------------------------------------------------

namespace {
constexpr std::string_view kRevisionTriggers =
    "CREATE TRIGGER revisions_no_update BEFORE UPDATE ON revisions BEGIN SELECT RAISE(ABORT, 'revisions are "
    "append-only'); END;\n"
    "CREATE TRIGGER revisions_no_delete BEFORE DELETE ON revisions BEGIN SELECT RAISE(ABORT, 'revisions are "
    "append-only'); END;";
}

Status remove_status_history(sql::Connection& conn) {
  // Both triggers abort any UPDATE or DELETE on revisions, so they must be gone before the
  // rewriting starts. They are created again on the last line; after an earlier error only the
  // rollback brings them back.
  MOR_TRY(conn.exec("DROP TRIGGER revisions_no_update; DROP TRIGGER revisions_no_delete;"));

  struct Revision {
    std::string id, entity_id;
    TextMap cleaned;
    bool had_status = false;
  };
  std::vector<Revision> revisions;
  {
    // This order puts the revisions of one context next to each other, oldest first, which the
    // comparison with the previous kept revision relies on. rowid settles equal timestamps.
    MOR_ASSIGN(auto stmt, conn.prepare("SELECT id, entity_id, parent_id, data FROM revisions WHERE entity_type = "
                                       "'context' ORDER BY entity_id, created_at, rowid"));
    for (;;) {
      MOR_ASSIGN(bool row, stmt.step());
      if (!row) break;
      Revision r;
      MOR_ASSIGN(r.id, stmt.text(0));
      MOR_ASSIGN(r.entity_id, stmt.text(1));
      MOR_ASSIGN(std::string data, stmt.text(3));
      MOR_ASSIGN(r.cleaned, parse_text_map(data));
      auto status = r.cleaned.find("status");
      std::optional<std::string> old_status;
      if (status != r.cleaned.end()) {
        old_status = status->second;
        r.cleaned.erase(status);
        r.had_status = true;
      }
      if (r.cleaned.erase("status_note")) r.had_status = true;
      // The two final statuses live on as "finished", so a change from active to completed still
      // differs from its predecessor and survives. Other statuses leave no trace.
      if (old_status == "completed" || old_status == "abandoned") r.cleaned["finished"] = *old_status;
      revisions.push_back(std::move(r));
    }
  }

  std::vector<std::pair<std::string, std::string>> removals;  // (revision, the kept one it folds into)
  const Revision* kept = nullptr;
  for (const Revision& r : revisions) {
    if (kept && kept->entity_id != r.entity_id) kept = nullptr;
    // The comparison is with the last kept revision only. Titles A, A, B fold to A, B, while A, B,
    // A stays as three, because going back to an old value is a real change.
    if (kept && kept->cleaned == r.cleaned) {
      removals.emplace_back(r.id, kept->id);
      continue;
    }
    if (r.had_status) {
      MOR_ASSIGN(auto update, conn.prepare("UPDATE revisions SET data = ?2 WHERE id = ?1"));
      update.bind(1, r.id).bind(2, dump_text_map(r.cleaned));
      MOR_TRY(update.run());
    }
    // The pointer stays valid because the vector no longer grows in this loop.
    kept = &r;
  }
  for (const auto& [removed, kept_id] : removals) {
    // Children move to the kept revision before the delete, so no parent_id is left naming a
    // removed row. A kept_id is never itself removed, so a run of several folded revisions ends at
    // the same survivor. Revision numbers are not closed up: 1, 2, 3 may become 1, 3.
    MOR_ASSIGN(auto reparent, conn.prepare("UPDATE revisions SET parent_id = ?2 WHERE parent_id = ?1"));
    reparent.bind(1, removed).bind(2, kept_id);
    MOR_TRY(reparent.run());
    MOR_ASSIGN(auto remove, conn.prepare("DELETE FROM revisions WHERE id = ?1"));
    remove.bind(1, removed);
    MOR_TRY(remove.run());
  }
  return conn.exec(kRevisionTriggers);
}

// ---- version 18 -------------------------------------------------------------

Status allow_fact_kind(sql::Connection& conn) {
  constexpr std::string_view kOldRule =
      "CHECK (kind IN ('thought','observation','question','decision','insight','action'))";
  constexpr std::string_view kNewRule =
      "CHECK (kind IN ('thought','observation','question','decision','insight','action','fact'))";

  MOR_ASSIGN(auto read, conn.prepare("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'entries'"));
  MOR_ASSIGN(bool found, read.step());
  std::string sql;
  if (found) {
    MOR_ASSIGN(sql, read.text(0));
  }
  // The old rule must occur exactly once. No match, including the empty text left when the table
  // is not found, means an unknown definition; a second match would leave it unclear which one to
  // edit.
  size_t first = sql.find(kOldRule);
  if (first == std::string::npos || sql.find(kOldRule, first + 1) != std::string::npos)
    return fail(CoreError::invalid(
        "upgrade to version 18: the thoughts table is not as expected, so it was left as it is"));
  sql.replace(first, kOldRule.size(), kNewRule);

  MOR_ASSIGN(int64_t schema_version, conn.query_int("PRAGMA schema_version"));
  MOR_TRY(conn.exec("PRAGMA writable_schema = ON"));
  Status edited;
  int64_t changed = 0;
  // A failed prepare is stored rather than returned, because writable_schema is a connection
  // setting that a rollback does not reset. It must be switched off on every path before an error
  // leaves this function.
  if (auto update = conn.prepare("UPDATE sqlite_master SET sql = ?1 WHERE type = 'table' AND name = 'entries'")) {
    update->bind(1, sql);
    edited = update->run();
    changed = conn.changes();
  } else {
    edited = fail(update.error());
  }
  Status restored = conn.exec("PRAGMA writable_schema = OFF");  // whatever the edit gave
  MOR_TRY(restored);
  MOR_TRY(edited);
  if (changed != 1)
    return fail(CoreError::invalid("upgrade to version 18: the thoughts table could not be changed"));
  // Editing sqlite_master directly does not tell connections that the schema changed. Raising the
  // version makes them reload it; otherwise they could go on enforcing the old rule from their
  // cached copy.
  return conn.exec(fmt::format("PRAGMA schema_version = {}", schema_version + 1));
}

}  // namespace mor
