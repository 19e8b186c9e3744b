// The user's own link writes: adding (or reviving) and removing a link.
#include "core/base/outside_text.h"
#include "core/services/thoughts/put_link.h"
#include "core/services/thoughts/thought_operations.h"

namespace mor {

Result<Link> add_link(const Vault& vault, const NewLink& input) {
  // Checked before the transaction opens, so a refused note writes nothing.
  MOR_TRY(check_given_text(input.note, "a link's note"));
  return write_tx(vault, [&](WriteTx& tx) {
    // A missing note is passed on as empty text.
    return put_link(tx, input.from_type, input.from_id, input.to_type, input.to_id, input.relation,
                    input.note.value_or(""));
  });
}

Status remove_link(const Vault& vault, std::string_view id) {
  return write_tx(vault, [&](WriteTx& tx) -> Status {
    int64_t rev = 0;
    {
      // This read proves the link is live and gets the rev needed for the change record.
      MOR_ASSIGN(auto stmt, tx.conn.cached("SELECT rev FROM links WHERE id = ?1 AND deleted_at IS NULL"));
      stmt.bind(1, id);
      MOR_ASSIGN(bool row, stmt.step());
      // An unknown id and an already removed link end here alike, so removing twice fails the
      // second time.
      if (!row) return fail(not_found_named("link", id));
      MOR_ASSIGN(rev, stmt.integer(0));
    }
    MOR_ASSIGN(auto stmt,
               tx.conn.cached("UPDATE links SET deleted_at = ?2, updated_at = ?2, rev = rev + 1 WHERE id = ?1"));
    stmt.bind(1, id).bind(2, tx.now);
    MOR_TRY(stmt.run());
    // Repeats the increment done in SQL: a stored rev of 2 becomes 3 in both row and record.
    return record_change(tx, "link", id, "delete", rev + 1);
  });
}

}  // namespace mor
