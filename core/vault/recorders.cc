/*
 * Appends history rows through cached statements on the caller's connection. Neither recorder
 * begins or commits a transaction, so inside one its row stands or falls with the caller's other
 * writes. The change log takes a row at every call, while a revision is first compared with the
 * entity's latest one and may be skipped. The two do not call each other: a caller that wants both
 * rows calls both.
 */
#include "core/vault/recorders.h"

#include "core/base/ids.h"

namespace mor {

Result<int64_t> insert_change_log(sql::Connection& conn, int64_t at, const std::optional<Actor>& actor,
                                  std::string_view entity_type, std::string_view entity_id, std::string_view op,
                                  int64_t rev) {
  // Without an actor the columns are left out of the statement rather than bound to NULL, because
  // a bound NULL would override their defaults.
  if (actor) {
    MOR_ASSIGN(auto stmt, conn.cached("INSERT INTO change_log(entity_type, entity_id, op, rev, at, actor_kind, "
                                      "actor_identity) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
    stmt.bind(1, entity_type).bind(2, entity_id).bind(3, op).bind(4, rev).bind(5, at);
    stmt.bind(6, actor_kind_word(actor->kind)).bind(7, actor->identity);
    MOR_TRY(stmt.run());
  } else {
    MOR_ASSIGN(auto stmt,
               conn.cached("INSERT INTO change_log(entity_type, entity_id, op, rev, at) VALUES (?1, ?2, ?3, ?4, ?5)"));
    stmt.bind(1, entity_type).bind(2, entity_id).bind(3, op).bind(4, rev).bind(5, at);
    MOR_TRY(stmt.run());
  }
  // An autoincrement key is the table's rowid in SQLite, so this is the new seq. It has to be read
  // before another insert on the same connection replaces it.
  return conn.last_insert_rowid();
}

namespace {

// What record_revision needs of the previous row. When read without an actor, the two actor fields
// hold the constants 'user' and '' and say nothing about who wrote it.
struct LatestRevision {
  std::string id;
  std::string data;
  int64_t created_at = 0;
  std::string actor_kind;
  std::string actor_identity;
};

// Gives an empty optional when the entity has no revision yet. Two revisions can share a
// millisecond, so rowid breaks the tie: of two rows at 5000 the one with the higher rowid is the
// latest.
Result<std::optional<LatestRevision>> latest_revision(sql::Connection& conn, bool with_actor,
                                                      std::string_view entity_type, std::string_view entity_id) {
  // The form without an actor names no actor column, so it runs on vaults from before those columns existed.
  std::string_view sql =
      with_actor ? "SELECT id, data, created_at, actor_kind, actor_identity FROM revisions WHERE entity_type = ?1 "
                   "AND entity_id = ?2 ORDER BY created_at DESC, rowid DESC LIMIT 1"
                 : "SELECT id, data, created_at, 'user', '' FROM revisions WHERE entity_type = ?1 "
                   "AND entity_id = ?2 ORDER BY created_at DESC, rowid DESC LIMIT 1";
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, entity_type).bind(2, entity_id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return std::optional<LatestRevision>{};
  LatestRevision latest;
  MOR_ASSIGN(latest.id, stmt.text(0));
  MOR_ASSIGN(latest.data, stmt.text(1));
  MOR_ASSIGN(latest.created_at, stmt.integer(2));
  MOR_ASSIGN(latest.actor_kind, stmt.text(3));
  MOR_ASSIGN(latest.actor_identity, stmt.text(4));
  return std::optional<LatestRevision>(std::move(latest));
}

}  // namespace

Result<bool> record_revision(sql::Connection& conn, int64_t at, std::string_view device_id,
                             const std::optional<Actor>& actor, const RevisionInput& rev) {
  MOR_ASSIGN(auto latest, latest_revision(conn, actor.has_value(), rev.entity_type, rev.entity_id));
  std::optional<std::string> parent;
  if (latest) {
    // Compared as parsed maps, not as text, so the order of names plays no part. Stored data that
    // does not parse ends the call with an error before anything is inserted.
    MOR_ASSIGN(TextMap previous, parse_text_map(latest->data));
    // Comes before the window and ignores the actor: equal fields leave no row, whoever saves them
    // and however late.
    if (previous == *rev.data) return false;
    bool same_actor = !actor || (latest->actor_kind == actor_kind_word(actor->kind) &&
                                 latest->actor_identity == actor->identity);
    // The bound is exclusive: with a window of 120000 and the latest row at 1000000, an edit at
    // 1119999 is dropped and one at 1120000 is written. A dropped edit leaves the stored row and
    // its time as they were, so the window does not slide and a long burst still leaves a row once
    // a full window has passed.
    if (rev.window_ms && same_actor && at - latest->created_at < *rev.window_ms) return false;
    parent = latest->id;
  }
  std::string data = dump_text_map(*rev.data);
  if (actor) {
    MOR_ASSIGN(auto stmt, conn.cached("INSERT INTO revisions(id, entity_type, entity_id, parent_id, rev, data, "
                                      "device_id, created_at, actor_kind, actor_identity) VALUES (?1, ?2, ?3, ?4, "
                                      "?5, ?6, ?7, ?8, ?9, ?10)"));
    // `parent` is still empty for an entity's first revision and is then stored as NULL, the start
    // of the chain.
    stmt.bind(1, new_uuid_v7()).bind(2, rev.entity_type).bind(3, rev.entity_id).bind(4, parent);
    stmt.bind(5, rev.rev).bind(6, data).bind(7, device_id).bind(8, at);
    stmt.bind(9, actor_kind_word(actor->kind)).bind(10, actor->identity);
    MOR_TRY(stmt.run());
  } else {
    MOR_ASSIGN(auto stmt, conn.cached("INSERT INTO revisions(id, entity_type, entity_id, parent_id, rev, data, "
                                      "device_id, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"));
    stmt.bind(1, new_uuid_v7()).bind(2, rev.entity_type).bind(3, rev.entity_id).bind(4, parent);
    stmt.bind(5, rev.rev).bind(6, data).bind(7, device_id).bind(8, at);
    MOR_TRY(stmt.run());
  }
  return true;
}

}  // namespace mor
