/*
 * Changes reference rows that already exist, each call in its own write transaction. Storing sizes
 * is a bare update, while deleting reads the row first, because the change record and the context
 * to touch are taken from it.
 */
#include "core/services/refs/ref_operations.h"
#include "core/services/thoughts/save_entry.h"
#include "core/vault/write_tx.h"

namespace mor {

Status store_ref_image_sizes(const Vault& vault, std::string_view id, int64_t width, int64_t height, int64_t thumb_w,
                             int64_t thumb_h) {
  return write_tx(vault, [&](WriteTx& tx) -> Status {
    MOR_ASSIGN(auto stmt, tx.conn.cached("UPDATE refs SET width = ?2, height = ?3, thumb_w = ?4, thumb_h = ?5 WHERE id = ?1"));
    stmt.bind(1, id).bind(2, width).bind(3, height).bind(4, thumb_w).bind(5, thumb_h);
    return stmt.run();
  });
}

Status delete_reference(const Vault& vault, std::string_view id) {
  return write_tx(vault, [&](WriteTx& tx) -> Status {
    // Fails for a reference already deleted, so a second delete never raises rev again.
    MOR_ASSIGN(Ref ref, get_ref(tx.conn, id));
    MOR_ASSIGN(auto stmt, tx.conn.cached(
                              "UPDATE refs SET deleted_at = ?2, updated_at = ?2, rev = rev + 1 WHERE id = ?1"));
    stmt.bind(1, id).bind(2, tx.now);
    MOR_TRY(stmt.run());
    // The row was read before the update, so its rev is the old one: 1 there is recorded as 2
    // here.
    MOR_TRY(record_change(tx, "ref", id, "delete", ref.rev + 1));
    return touch_context(tx, ref.context_id);
  });
}

}  // namespace mor
