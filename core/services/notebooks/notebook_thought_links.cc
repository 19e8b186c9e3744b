/*
 * Links thoughts to notebooks and unlinks them, keeping one row per pair that is marked deleted
 * and revived instead of removed. Each change raises the row's rev and logs the same rev in the
 * same transaction, so the link and its log entry are stored together or not at all. find_link
 * decides which case applies: no row, a live one or a deleted one.
 */
#include "core/services/notebooks/notebook_thought_links.h"

#include "core/base/ids.h"
#include "core/records/entry.h"
#include "core/records/note.h"
#include "core/services/notebooks/notebook_operations.h"

namespace mor {

namespace {

constexpr std::string_view kLinkEntity = "exploration_link";

struct LinkRow {
  std::string id;
  int64_t rev = 0;
  bool live = false;
};

// Finds deleted links as well; without that, relinking would insert a second row for the pair.
Result<std::optional<LinkRow>> find_link(sql::Connection& conn, std::string_view notebook_id,
                                         std::string_view thought_id) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT id, rev, deleted_at IS NULL FROM exploration_thought_links "
                                    "WHERE exploration_id = ?1 AND thought_id = ?2"));
  stmt.bind(1, notebook_id).bind(2, thought_id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return std::optional<LinkRow>{};
  LinkRow link;
  MOR_ASSIGN(link.id, stmt.text(0));
  MOR_ASSIGN(link.rev, stmt.integer(1));
  MOR_ASSIGN(link.live, stmt.flag(2));
  return std::optional<LinkRow>(std::move(link));
}

}  // namespace

// Runs inside the caller's transaction, so a larger write can include the link. Both checks come
// before the lookup, so even an existing link is refused when the notebook isn't live.
Status put_notebook_thought_link(WriteTx& tx, std::string_view notebook_id, std::string_view thought_id) {
  MOR_TRY(ensure_notebook_live(tx.conn, notebook_id));
  MOR_TRY(get_entry(tx.conn, thought_id));
  MOR_ASSIGN(auto link, find_link(tx.conn, notebook_id, thought_id));
  // Already linked: no new rev and no log entry, so repeating the call is harmless.
  if (link && link->live) return {};
  if (link) {
    // Reviving keeps the row's id, created_at and origin. A link at rev 2 goes to 3, and the log
    // gets 3 as well, computed from the rev read before the update.
    MOR_ASSIGN(auto stmt, tx.conn.cached("UPDATE exploration_thought_links SET deleted_at = NULL, updated_at = ?2, "
                                         "rev = rev + 1 WHERE id = ?1"));
    stmt.bind(1, link->id).bind(2, tx.now);
    MOR_TRY(stmt.run());
    return record_change(tx, kLinkEntity, link->id, "put", link->rev + 1);
  }
  const std::string id = new_uuid_v7();
  // ?4 fills both times. rev is left to the column's default, which has to be 1 to agree with the
  // rev logged below.
  MOR_ASSIGN(auto stmt, tx.conn.cached("INSERT INTO exploration_thought_links(id, exploration_id, thought_id, "
                                       "created_at, updated_at, origin_kind, origin_identity) "
                                       "VALUES (?1, ?2, ?3, ?4, ?4, ?5, ?6)"));
  stmt.bind(1, id).bind(2, notebook_id).bind(3, thought_id).bind(4, tx.now);
  stmt.bind(5, actor_kind_word(tx.actor.kind)).bind(6, tx.actor.identity);
  MOR_TRY(stmt.run());
  return record_change(tx, kLinkEntity, id, "put", 1);
}

Status link_notebook_thought(const Vault& vault, std::string_view notebook_id, std::string_view thought_id) {
  return write_tx(vault, [&](WriteTx& tx) -> Status { return put_notebook_thought_link(tx, notebook_id, thought_id); });
}

Status unlink_notebook_thought(const Vault& vault, std::string_view notebook_id, std::string_view thought_id) {
  return write_tx(vault, [&](WriteTx& tx) -> Status {
    MOR_TRY(ensure_notebook_live(tx.conn, notebook_id));
    MOR_ASSIGN(auto link, find_link(tx.conn, notebook_id, thought_id));
    // A pair never linked and one already unlinked get the same error, so unlinking twice fails
    // where linking twice succeeds.
    if (!link || !link->live) return fail(CoreError::not_found("that thought is not linked to this notebook"));
    MOR_ASSIGN(auto stmt, tx.conn.cached("UPDATE exploration_thought_links SET deleted_at = ?2, updated_at = ?2, "
                                         "rev = rev + 1 WHERE id = ?1"));
    stmt.bind(1, link->id).bind(2, tx.now);
    MOR_TRY(stmt.run());
    return record_change(tx, kLinkEntity, link->id, "delete", link->rev + 1);
  });
}

}  // namespace mor
