// Writes of the notebook row itself: its title, its deletion and its filing in Knowledge.
#include "core/base/outside_text.h"
#include "core/services/notebooks/notebook_operations.h"
#include "core/records/note_hash.h"
#include "core/vault/write_tx.h"

namespace mor {

namespace {

// A notebook's state before a write. Each writer reads it inside its own transaction and takes the
// rev it logs from it. A destination of nullopt stands for SQL NULL.
struct NotebookRow {
  std::string title;
  std::optional<std::string> destination;
  int64_t rev = 0;
};

// Does not look at deleted_at, so a deleted row is returned like a live one; the writers call
// ensure_notebook_live first for that reason. Columns are read by index in SELECT order.
Result<NotebookRow> read_notebook_row(sql::Connection& conn, std::string_view id) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT title, destination, rev FROM explorations WHERE id = ?1"));
  stmt.bind(1, id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return fail(not_found_named("notebook", id));
  NotebookRow n;
  MOR_ASSIGN(n.title, stmt.text(0));
  MOR_ASSIGN(n.destination, stmt.optional_text(1));
  MOR_ASSIGN(n.rev, stmt.integer(2));
  return n;
}

}  // namespace

Result<NotebookDetail> rename_notebook(const Vault& vault, std::string_view id, std::string_view title,
                                       std::optional<int64_t> expected_rev) {
  MOR_TRY(check_stored_text(title, "a notebook title"));
  // Normalised before the comparison below, so a typed "  Birds\n" counts as the stored "Birds"
  // and writes nothing.
  const std::string new_title = normalize_notebook_title(title);
  return write_tx(vault, [&](WriteTx& tx) -> Result<NotebookDetail> {
    MOR_TRY(ensure_notebook_live(tx.conn, id));
    MOR_ASSIGN(NotebookRow stored, read_notebook_row(tx.conn, id));
    // The same name first: a rename to the current name never conflicts.
    if (new_title != stored.title) {
      // Without expected_rev the write goes ahead whatever the stored rev. Otherwise the two must
      // be equal: with rev 2 stored, both 1 and 7 conflict.
      if (expected_rev && *expected_rev != stored.rev)
        return fail(CoreError::conflict("notebook changed (have rev " + std::to_string(*expected_rev) +
                                        ", stored rev " + std::to_string(stored.rev) + ")"));
      MOR_ASSIGN(auto stmt,
                 tx.conn.cached("UPDATE explorations SET title = ?2, updated_at = ?3, rev = rev + 1 WHERE id = ?1"));
      stmt.bind(1, id).bind(2, new_title).bind(3, tx.now);
      MOR_TRY(stmt.run());
      // SQL raises rev by one, so stored.rev + 1 matches the row's new rev because the read and
      // the update share this transaction.
      MOR_TRY(record_change(tx, "exploration", id, "put", stored.rev + 1));
    }
    return load_notebook_detail(tx.conn, id, kPageThoughtCut);
  });
}

// Marks the row and leaves its notes, links and destination as they are. A second delete stops at
// ensure_notebook_live, so deleted_at keeps the first time.
Status delete_notebook(const Vault& vault, std::string_view id) {
  return write_tx(vault, [&](WriteTx& tx) -> Status {
    MOR_TRY(ensure_notebook_live(tx.conn, id));
    MOR_ASSIGN(NotebookRow stored, read_notebook_row(tx.conn, id));
    MOR_ASSIGN(auto stmt, tx.conn.cached(
                              "UPDATE explorations SET deleted_at = ?2, updated_at = ?2, rev = rev + 1 WHERE id = ?1"));
    stmt.bind(1, id).bind(2, tx.now);
    MOR_TRY(stmt.run());
    return record_change(tx, "exploration", id, "delete", stored.rev + 1);
  });
}

Status set_notebook_in_knowledge(const Vault& vault, std::string_view id, bool in_knowledge) {
  // Asked before the transaction opens, so another actor gets this refusal even for a missing
  // notebook or a closed vault.
  MOR_TRY(require_user(vault.actor, "add a notebook to Knowledge or take it out"));
  const std::optional<std::string> target =
      in_knowledge ? std::optional<std::string>("knowledge") : std::nullopt;
  return write_tx(vault, [&](WriteTx& tx) -> Status {
    MOR_TRY(ensure_notebook_live(tx.conn, id));
    MOR_ASSIGN(NotebookRow stored, read_notebook_row(tx.conn, id));
    // Two nullopts compare equal, so taking out a notebook that is not filed also ends here, with
    // rev and updated_at unchanged.
    if (stored.destination == target) return {};
    MOR_ASSIGN(auto stmt,
               tx.conn.cached("UPDATE explorations SET destination = ?2, updated_at = ?3, rev = ?4 WHERE id = ?1"));
    stmt.bind(1, id).bind(2, target).bind(3, tx.now).bind(4, stored.rev + 1);
    MOR_TRY(stmt.run());
    return record_change(tx, "exploration", id, "put", stored.rev + 1);
  });
}

}  // namespace mor
