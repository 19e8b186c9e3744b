/*
 * Restores one deleted thing with what its deletion took along. trash_restore opens a single write
 * and hands it to the function for the kind. Each of those reads the deleted row first and refuses
 * when there is none, then settles the place it returns to, then clears deleted_at and records the
 * changes. The reads must come before the updates, because the shared deleted_at is what finds the
 * rows that belong together.
 */
#include "core/services/trash/trash.h"

#include "core/base/outside_text.h"
#include "core/records/context.h"
#include "core/services/thoughts/thread_walk.h"
#include "core/services/trash/trash_restore_kinds.h"

namespace mor {

namespace trash_detail {

namespace {

// The query must take the id as ?1; one row is enough for a yes.
Result<bool> exists(sql::Connection& conn, std::string_view sql, std::string_view id) {
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, id);
  return stmt.step();
}

// What was deleted with the context: the ids of one table stamped with its deleted_at.
Status restore_children(WriteTx& tx, std::string_view table, std::string_view entity, std::string_view context_id,
                        int64_t deleted_at) {
  // Shared by the SELECT and the UPDATE, so the ids recorded as changed are those of the rows
  // updated.
  std::string where = " WHERE context_id = ?1 AND deleted_at = ?2";
  std::vector<std::string> ids;
  {
    // The ids are collected first because the UPDATE clears deleted_at, after which this condition
    // would no longer find them.
    MOR_ASSIGN(auto stmt, tx.conn.cached("SELECT id FROM " + std::string(table) + where));
    stmt.bind(1, context_id).bind(2, deleted_at);
    for (;;) {
      MOR_ASSIGN(bool row, stmt.step());
      if (!row) break;
      MOR_ASSIGN(std::string id, stmt.text(0));
      ids.push_back(std::move(id));
    }
  }
  MOR_ASSIGN(auto update, tx.conn.cached("UPDATE " + std::string(table) +
                                         " SET deleted_at = NULL, updated_at = ?3, rev = rev + 1" + where));
  update.bind(1, context_id).bind(2, deleted_at).bind(3, tx.now);
  MOR_TRY(update.run());
  for (const auto& id : ids) MOR_TRY(record_change(tx, entity, id, "put", 0));
  return {};
}

}  // namespace

// Brings back the context, then its thoughts, references and checkpoints stamped with the same
// time. Rows deleted earlier carry another time and stay in the trash.
Status restore_context(WriteTx& tx, std::string_view id) {
  int64_t deleted_at = 0;
  std::optional<std::string> parent_id, folder_id;
  bool archived = false;
  {
    MOR_ASSIGN(auto stmt, tx.conn.cached("SELECT deleted_at, parent_id, folder_id, archived_at IS NOT NULL "
                                         "FROM contexts WHERE id = ?1 AND deleted_at IS NOT NULL"));
    stmt.bind(1, id);
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return fail(not_found_named("deleted context", id));
    MOR_ASSIGN(deleted_at, stmt.integer(0));
    MOR_ASSIGN(parent_id, stmt.optional_text(1));
    MOR_ASSIGN(folder_id, stmt.optional_text(2));
    MOR_ASSIGN(archived, stmt.flag(3));
  }
  // An archived parent still counts; an archived folder takes back only an archived context.
  if (parent_id) {
    MOR_ASSIGN(bool live, exists(tx.conn, "SELECT 1 FROM contexts WHERE id = ?1 AND deleted_at IS NULL", *parent_id));
    if (!live) parent_id.reset();
  }
  if (folder_id) {
    MOR_ASSIGN(auto stmt, tx.conn.cached("SELECT 1 FROM folders WHERE id = ?1 AND deleted_at IS NULL "
                                         "AND (archived_at IS NULL OR ?2)"));
    // With ?2 at 1, for an archived context, an archived folder passes; with 0 the folder must be
    // unarchived. A deleted folder fails either way.
    stmt.bind(1, *folder_id).bind(2, archived ? 1 : 0);
    MOR_ASSIGN(bool usable, stmt.step());
    if (!usable) folder_id.reset();
  }
  MOR_ASSIGN(auto update, tx.conn.cached("UPDATE contexts SET deleted_at = NULL, updated_at = ?2, rev = rev + 1, "
                                         "last_active_at = CASE WHEN ?3 THEN ?2 ELSE last_active_at END, "
                                         "parent_id = ?4, folder_id = ?5 WHERE id = ?1"));
  // last_active_at moves to now only when the actor is the user; for another actor the context
  // keeps its old activity time. A parent or folder reset above is written as NULL.
  update.bind(1, id).bind(2, tx.now).bind(3, tx.actor.is_user() ? 1 : 0).bind(4, parent_id).bind(5, folder_id);
  MOR_TRY(update.run());
  // Uses the deleted_at read at the start, since the context's own row no longer holds it.
  MOR_TRY(restore_children(tx, "entries", "entry", id, deleted_at));
  MOR_TRY(restore_children(tx, "refs", "ref", id, deleted_at));
  MOR_TRY(restore_children(tx, "checkpoints", "checkpoint", id, deleted_at));
  // Recorded last, after the rows that came back with the context.
  return record_change(tx, "context", id, "put", 0);
}

// Restores a thought and the thoughts beneath it that share its deleted_at. Its context must be
// live, and when the parent is not, the thought moves to the top level.
Status restore_entry(WriteTx& tx, std::string_view id) {
  std::string context_id;
  std::optional<std::string> parent_id;
  int64_t deleted_at = 0;
  {
    MOR_ASSIGN(auto stmt, tx.conn.cached("SELECT context_id, parent_id, deleted_at FROM entries "
                                         "WHERE id = ?1 AND deleted_at IS NOT NULL"));
    stmt.bind(1, id);
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return fail(not_found_named("deleted entry", id));
    MOR_ASSIGN(context_id, stmt.text(0));
    MOR_ASSIGN(parent_id, stmt.optional_text(1));
    MOR_ASSIGN(deleted_at, stmt.integer(2));
  }
  if (!load_context(tx.conn, context_id)) return fail(CoreError::invalid("restore its context first"));
  bool keep_parent = true;
  if (parent_id) {
    MOR_ASSIGN(keep_parent, exists(tx.conn, "SELECT 1 FROM entries WHERE id = ?1 AND deleted_at IS NULL", *parent_id));
  }
  // The walk matches rows still stamped with deleted_at, so the whole list is taken before the
  // first update clears one.
  MOR_ASSIGN(auto ids, deleted_thread_ids(tx.conn, id, deleted_at));
  for (const auto& each : ids) {
    // Only the thought itself can lose its parent; the ones beneath keep theirs, which come back too.
    bool top = each == id;
    MOR_ASSIGN(auto stmt, tx.conn.cached(top ? "UPDATE entries SET deleted_at = NULL, updated_at = ?2, rev = rev + 1, "
                                               "parent_id = CASE WHEN ?3 THEN parent_id ELSE NULL END WHERE id = ?1"
                                             : "UPDATE entries SET deleted_at = NULL, updated_at = ?2, rev = rev + 1 "
                                               "WHERE id = ?1"));
    stmt.bind(1, each).bind(2, tx.now);
    // The statement for the thoughts beneath has no ?3, so it is bound just for the top one.
    if (top) stmt.bind(3, keep_parent ? 1 : 0);
    MOR_TRY(stmt.run());
    MOR_TRY(record_change(tx, "entry", each, "put", 0));
  }
  return {};
}

Status restore_capture(WriteTx& tx, std::string_view id) {
  MOR_ASSIGN(auto ids, capture_group_ids(tx.conn, id));
  // The group is empty for a live item as well as for an unknown id, so both get the same refusal.
  if (ids.empty()) return fail(not_found_named("deleted capture", id));
  for (const auto& each : ids) {
    MOR_ASSIGN(auto stmt,
               tx.conn.cached("UPDATE captures SET deleted_at = NULL, updated_at = ?2, rev = rev + 1 WHERE id = ?1"));
    stmt.bind(1, each).bind(2, tx.now);
    MOR_TRY(stmt.run());
    MOR_TRY(record_change(tx, "capture", each, "put", 0));
  }
  return {};
}

}  // namespace trash_detail

// Everything runs inside one write_tx, so a context with its children is announced as a single
// batch of changes.
Status trash_restore(const Vault& vault, EntityType entity_type, std::string_view id) {
  using namespace trash_detail;
  return write_tx(vault, [&](WriteTx& tx) -> Status {
    switch (entity_type) {
      case EntityType::Context: return restore_context(tx, id);
      case EntityType::Entry: return restore_entry(tx, id);
      case EntityType::Capture: return restore_capture(tx, id);
      case EntityType::Exploration: return restore_notebook(tx, id);
      case EntityType::ExplorationNote: return restore_note(tx, id);
      // Refused by kind alone, without looking the id up.
      case EntityType::Ref:
      case EntityType::Checkpoint: break;
    }
    // These come back only with their context.
    return fail(CoreError::invalid(std::string(entity_type_word(entity_type)) + " cannot be restored from trash"));
  });
}

}  // namespace mor
