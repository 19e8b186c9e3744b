/*
 * Writes a link row inside the caller's transaction, under an id computed from its two ends and
 * the relation. Both ends are checked first; the row found under that id then decides between
 * inserting, reviving and leaving alone. Inserting and reviving each log a "put" at the rev the
 * row ends up with, while leaving alone logs nothing. All three paths finish by reading the row
 * back, so the caller gets what the table holds and not what was passed in.
 */
#include "core/services/thoughts/put_link.h"

#include "core/base/outside_text.h"
#include "core/records/link_id.h"

namespace mor {

namespace {

// The word goes straight into SQL text in link_end_is_live, so it has to stay one of these
// literals. An empty view means the type has no table a link could point into.
std::string_view end_table(EntityType type) {
  switch (type) {
    case EntityType::Context: return "contexts";
    case EntityType::Entry: return "entries";
    case EntityType::Capture: return "captures";
    case EntityType::Ref: return "refs";
    case EntityType::Checkpoint: return "checkpoints";
    case EntityType::Exploration:
    case EntityType::ExplorationNote: break;
  }
  return {};
}

Status require_end(sql::Connection& conn, EntityType type, std::string_view id) {
  MOR_ASSIGN(bool live, link_end_is_live(conn, type, id));
  if (!live) return fail(not_found_named(entity_type_word(type), id));
  return {};
}

}  // namespace

Result<bool> link_end_is_live(sql::Connection& conn, EntityType type, std::string_view id) {
  std::string_view table = end_table(type);
  // Without this return the statement would have no table name after FROM and fail as a database
  // error instead of answering no.
  if (table.empty()) return false;
  MOR_ASSIGN(auto stmt, conn.cached("SELECT 1 FROM " + std::string(table) + " WHERE id = ?1 AND deleted_at IS NULL"));
  stmt.bind(1, id);
  return stmt.step();
}

Result<Link> put_link(WriteTx& tx, EntityType from_type, std::string_view from_id, EntityType to_type,
                      std::string_view to_id, Relation relation, std::string_view note) {
  // Type and id must both match: an entry and a capture that share an id are still two different
  // things.
  if (from_type == to_type && from_id == to_id) return fail(CoreError::invalid("cannot link something to itself"));
  MOR_TRY(require_end(tx.conn, from_type, from_id));
  MOR_TRY(require_end(tx.conn, to_type, to_id));
  // The note is not part of the id, so a second call that differs only in its note lands on the
  // same row.
  const std::string id = link_id(from_type, from_id, relation, to_type, to_id);

  bool exists = false, removed = false;
  int64_t rev = 0;
  {
    // No filter on deleted_at here: a removed row still occupies the id, and inserting over it
    // would clash.
    MOR_ASSIGN(auto stored, tx.conn.cached("SELECT deleted_at IS NOT NULL, rev FROM links WHERE id = ?1"));
    stored.bind(1, id);
    MOR_ASSIGN(exists, stored.step());
    if (exists) {
      MOR_ASSIGN(removed, stored.flag(0));
      MOR_ASSIGN(rev, stored.integer(1));
    }
  }
  // A live link is left as it is, its note included.
  if (exists && removed) {
    // created_at and the origin keep their first values. The rev is raised in SQL and again in the
    // logged number, and the two must agree: a link removed at rev 2 comes back, and is logged, at
    // rev 3.
    MOR_ASSIGN(auto revive, tx.conn.cached(
                                "UPDATE links SET deleted_at = NULL, updated_at = ?2, rev = rev + 1, note = ?3 WHERE id = ?1"));
    revive.bind(1, id).bind(2, tx.now).bind(3, note);
    MOR_TRY(revive.run());
    MOR_TRY(record_change(tx, "link", id, "put", rev + 1));
  } else if (!exists) {
    // ?8 fills both created_at and updated_at. rev is not listed, so the 1 logged below relies on
    // the column's default.
    MOR_ASSIGN(auto insert, tx.conn.cached("INSERT INTO links(id, from_type, from_id, to_type, to_id, relation, note, "
                                           "created_at, updated_at, origin_kind, origin_identity) "
                                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8, ?9, ?10)"));
    insert.bind(1, id).bind(2, entity_type_word(from_type)).bind(3, from_id).bind(4, entity_type_word(to_type));
    insert.bind(5, to_id).bind(6, relation_word(relation)).bind(7, note).bind(8, tx.now);
    insert.bind(9, actor_kind_word(tx.actor.kind)).bind(10, tx.actor.identity);
    MOR_TRY(insert.run());
    MOR_TRY(record_change(tx, "link", id, "put", 1));
  }

  static const std::string sql = "SELECT " + std::string(kLinkColumns) + " FROM links WHERE id = ?1";
  MOR_ASSIGN(auto read, tx.conn.cached(sql));
  read.bind(1, id);
  MOR_ASSIGN(bool row, read.step());
  if (!row) return fail(CoreError::db(SQLITE_DONE, "link " + id + " vanished while it was written"));
  return link_from_row(read);
}

}  // namespace mor

