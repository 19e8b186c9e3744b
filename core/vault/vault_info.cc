/*
 * Gathers the vault's identity, path and record counts into a VaultInfo and turns that into JSON
 * with a fixed key order. The identity and path come from the handle, the rest from the database
 * in a single read; the first query that fails ends it with that error.
 */
#include "core/vault/vault_info.h"

#include "core/base/text.h"

namespace mor {

std::string path_display_text(const std::filesystem::path& path) {
  std::string out;
  // Decoding and encoding again replaces malformed bytes, which a JSON string could not carry.
  for (char32_t c : utf8_decode(path.native())) out += utf8_encode(c);
  return out;
}

Result<VaultInfo> vault_info(const Vault& vault) {
  VaultInfo info;
  info.device_id = vault.shared->device_id;
  info.path = path_display_text(vault.vault_folder);
  // One with_reader call covers all the queries, so the counts agree with each other even if a
  // write commits meanwhile.
  MOR_TRY(with_reader(*vault.shared, [&](sql::Connection& conn) -> Status {
    {
      MOR_ASSIGN(auto stmt, conn.cached("SELECT value FROM app_meta WHERE key = 'vault_id'"));
      MOR_ASSIGN(bool row, stmt.step());
      if (!row) return fail(CoreError::db(SQLITE_DONE, "the vault has no vault_id"));
      MOR_ASSIGN(info.vault_id, stmt.text(0));
    }
    MOR_ASSIGN(info.schema_version, conn.query_int("PRAGMA user_version"));
    MOR_ASSIGN(info.contexts, conn.query_int("SELECT COUNT(*) FROM contexts WHERE deleted_at IS NULL"));
    MOR_ASSIGN(info.captures, conn.query_int("SELECT COUNT(*) FROM captures WHERE deleted_at IS NULL"));
    MOR_ASSIGN(info.entries, conn.query_int("SELECT COUNT(*) FROM entries WHERE deleted_at IS NULL"));
    MOR_ASSIGN(info.checkpoints, conn.query_int("SELECT COUNT(*) FROM checkpoints WHERE deleted_at IS NULL"));
    // MAX over an empty table is NULL, which COALESCE turns into 0.
    MOR_ASSIGN(info.revisions, conn.query_int("SELECT COALESCE(MAX(rowid), 0) FROM revisions"));
    return {};
  }));
  return info;
}

OrderedJson vault_info_json(const VaultInfo& info) {
  OrderedJson j = OrderedJson::object();
  j["vault_id"] = info.vault_id;
  j["device_id"] = info.device_id;
  j["path"] = info.path;
  j["schema_version"] = info.schema_version;
  j["contexts"] = info.contexts;
  j["captures"] = info.captures;
  j["entries"] = info.entries;
  j["checkpoints"] = info.checkpoints;
  j["revisions"] = info.revisions;
  return j;
}

}  // namespace mor
