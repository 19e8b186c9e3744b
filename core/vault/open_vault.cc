// Opening a vault, in order: create the folder; look at an existing file
// without changing it (too new, or an old test build's vault, is refused);
// make one safety copy before an upgrade from versions 1..26; open the writer
// (WAL, then the shared settings); migrate; keep full-text merges out of the
// writes; note the vault's first facts; make the read indexes of a small vault;
// open the reader; create the attachment store.
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include "core/base/clock.h"
#include "core/base/ids.h"
#include "core/base/private_files.h"
#include "core/vault/fulltext_merge.h"
#include "core/vault/migrations.h"
#include "core/vault/read_indexes.h"
#include "core/vault/vault.h"

namespace mor {

namespace fs = std::filesystem;

namespace {

constexpr int kLookAheadFlags = SQLITE_OPEN_READONLY;
constexpr int kWriterFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
constexpr int kReaderFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

Status create_folders(const fs::path& folder) { return create_private_folders(folder); }

bool file_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec)) && !ec;
}

// Refuses a file this program must not open, without writing to it.
Status look_ahead(const fs::path& db_path) {
  MOR_ASSIGN(auto conn, sql::Connection::open(db_path, kLookAheadFlags));
  MOR_ASSIGN(int64_t version, conn.query_int("PRAGMA user_version"));
  if (version > kSchemaVersion) return fail(CoreError::vault_too_new(version, kSchemaVersion));
  if (version == 0) {
    // Every vault has its version from the first migration on: a database
    // without one that holds anything is another program's (an empty file is a new vault).
    MOR_ASSIGN(int64_t objects, conn.query_int("SELECT COUNT(*) FROM sqlite_master"));
    if (objects > 0)
      return fail(CoreError::invalid(fmt::format(
          "{} is not a Moraine vault: it is a database of another program. Nothing was changed.", db_path.string())));
  }
  if (version <= 18) {
    // Version 19 brings context_ai_policy; before it these tables only came from a test build.
    MOR_ASSIGN(int64_t test_tables, conn.query_int("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND "
                                                   "name IN ('context_ai_policy', 'ai_sessions', 'ai_messages')"));
    if (test_tables >= 1)
      return fail(CoreError::invalid(fmt::format(
          "this vault (version {}) was made by a test build of an old development branch and cannot be opened or "
          "upgraded by this version",
          version)));
  }
  return {};
}

// The copy is written under a temporary name and renamed once complete, so an
// interrupted copy never looks like a finished one.
Status make_safety_copy(sql::Connection& conn, const fs::path& db_path, int64_t version) {
  fs::path folder = db_path.parent_path().has_parent_path() ? db_path.parent_path().parent_path() / "backups"
                                                            : fs::path("backups");
  MOR_TRY(create_folders(folder));
  std::string stamp = format_stamp(now_ms());
  fs::path target = folder / fmt::format("pre-migration-v{}-{}.db", version, stamp);
  for (int n = 2; file_exists(target); ++n) target = folder / fmt::format("pre-migration-v{}-{}-{}.db", version, stamp, n);
  fs::path partial = target;
  partial += ".partial";
  std::error_code ec;
  fs::remove(partial, ec);  // a leftover of an interrupted copy; never a finished one
  MOR_TRY(create_private_file_if_missing(partial));  // VACUUM INTO fills an empty file, keeping its mode

  MOR_ASSIGN(auto vacuum, conn.prepare("VACUUM INTO ?1"));
  vacuum.bind(1, fs::absolute(partial).string());
  MOR_TRY(vacuum.run());

  // The rename is durable only once the folder entry is synced.
  fs::rename(partial, target, ec);
  if (ec) return fail(CoreError::io(ec));
  if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

Result<sql::Connection> open_reader(const fs::path& db_path) {
  MOR_ASSIGN(auto conn, sql::Connection::open(db_path, kReaderFlags));
  MOR_TRY(conn.set_busy_timeout(5000));
  MOR_TRY(conn.exec("PRAGMA cache_size = -65536"));
  return conn;
}

}  // namespace

Result<Vault> open_vault(const fs::path& vault_folder, std::string_view device_id) {
  MOR_TRY(create_folders(vault_folder));
  std::error_code ec;
  fs::path folder = fs::absolute(vault_folder, ec);
  if (ec) return fail(CoreError::io(ec));
  fs::path db_path = folder / "moraine.db";

  if (file_exists(db_path)) MOR_TRY(look_ahead(db_path));
  // SQLite gives the WAL and its index the vault file's own mode.
  if (file_exists(db_path)) {
    for (const char* suffix : {"", "-wal", "-shm"}) MOR_TRY(restrict_to_owner(db_path.string() + suffix));
  } else {
    MOR_TRY(create_private_file_if_missing(db_path));
  }
  if (file_exists(db_path)) {
    MOR_ASSIGN(auto conn, sql::Connection::open(db_path, kWriterFlags));
    MOR_ASSIGN(int64_t version, conn.query_int("PRAGMA user_version"));
    if (version >= 1 && version < kSchemaVersion) MOR_TRY(make_safety_copy(conn, db_path, version));
  }

  MOR_ASSIGN(auto writer, sql::Connection::open(db_path, kWriterFlags));
  MOR_TRY(writer.exec("PRAGMA journal_mode = WAL"));
  MOR_TRY(apply_connection_settings(writer));
  MOR_TRY(migrate_vault(writer, device_id));
  MOR_TRY(apply_fulltext_merge_settings(writer));
  {
    MOR_ASSIGN(auto facts, writer.prepare("INSERT OR IGNORE INTO app_meta(key, value) VALUES ('vault_id', ?1), "
                                          "('created_at', ?2)"));
    facts.bind(1, new_uuid_v7()).bind(2, std::to_string(now_ms()));
    MOR_TRY(facts.run());
  }
  // A big vault's indexes wait for the program's start, so that they do not hold up its first frame.
  MOR_ASSIGN(int64_t pages, writer.query_int("PRAGMA page_count"));
  if (pages <= kReadIndexesOnOpenMostPages) MOR_TRY(create_read_indexes(writer));
  MOR_ASSIGN(auto reader, open_reader(db_path));

  auto shared = std::make_shared<VaultShared>(std::move(writer), std::string(device_id));
  shared->reader = std::move(reader);
  shared->database_path = db_path;
  MOR_TRY(note_read_indexes(*shared));

  MOR_TRY(create_folders(folder / "attachments"));
  return Vault{folder / "attachments", folder / "thumbnails", vault_folder, user_actor(), std::move(shared),
               std::make_shared<EmbedderSlot>()};
}

}  // namespace mor
