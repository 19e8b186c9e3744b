/*
 * Marks the vault closed for writing, hands out handles for another actor, and reads and writes
 * the app_meta table. Reads run on a locked connection, while set_app_meta passes through write_tx
 * and so obeys the closing flag.
 */
#include "core/vault/vault.h"

#include "core/vault/write_tx.h"

namespace mor {

void close_vault(VaultShared& shared) {
  // Waits for a write in progress to finish; one queued behind it finds the flag set, because
  // begin_write tests it under this same lock.
  std::lock_guard lock(shared.writer_mutex);
  shared.closing.exchange(true);
  if (auto stmt = shared.writer.prepare("PRAGMA wal_checkpoint(TRUNCATE)")) (void)stmt->step();
}

Vault with_actor(const Vault& vault, Actor actor) {
  Vault copy = vault;
  copy.actor = std::move(actor);
  return copy;
}

// Takes no lock, so it can run inside with_reader, where get_app_meta would lock the same mutex
// twice.
Result<std::optional<std::string>> read_app_meta(sql::Connection& conn, std::string_view key) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT value FROM app_meta WHERE key = ?1"));
  stmt.bind(1, key);
  MOR_ASSIGN(bool row, stmt.step());
  // An absent key is an empty optional, distinct from a stored empty string.
  if (!row) return std::optional<std::string>{};
  MOR_ASSIGN(std::string value, stmt.text(0));
  return std::optional<std::string>(std::move(value));
}

Result<std::optional<std::string>> get_app_meta(VaultShared& shared, std::string_view key) {
  return with_reader(shared, [&](sql::Connection& conn) { return read_app_meta(conn, key); });
}

Status set_app_meta(const Vault& vault, std::string_view key, std::string_view value) {
  // A write that records no change: nothing is announced.
  return write_tx(vault, [&](WriteTx& tx) -> Status {
    MOR_ASSIGN(auto stmt, tx.conn.cached("INSERT INTO app_meta(key, value) VALUES (?1, ?2) "
                                         "ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
    stmt.bind(1, key).bind(2, value);
    return stmt.run();
  });
}

}  // namespace mor
