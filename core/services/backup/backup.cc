/*
 * Writes a stamped folder holding a copy of the database and of the attachment store, and works
 * out where such folders belong. The database is copied first and the attachments second, both
 * under the unfinished name, and the rename comes last. A step that returns an error ends the
 * backup there and leaves the unfinished folder on disk, where it keeps its name taken.
 */
#include "core/services/backup/backup.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include "core/base/clock.h"
#include "core/base/private_files.h"

namespace mor {

namespace fs = std::filesystem;

namespace {

// Looks at the entry itself without following links, so a dangling link counts as taken. So does a
// path whose status cannot be read, because its type is then not not_found.
bool path_taken(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

CoreError already_exists(const fs::path& p) { return CoreError::invalid(p.string() + " already exists"); }

Status copy_database(const Vault& vault, const fs::path& target) {
  auto vacuum = [&](sql::Connection& conn) -> Status {
    MOR_ASSIGN(auto stmt, conn.prepare("VACUUM INTO ?1"));
    stmt.bind(1, std::string_view(target.native()));  // the path's own bytes, whatever their encoding
    return stmt.run();
  };
  // Without a path there is no file to open a second time, so the copy runs on the vault's own
  // reader, or on its writer when there is no reader, holding that connection's mutex throughout.
  if (!vault.shared->database_path) {
    if (vault.shared->reader) {
      std::lock_guard lock(vault.shared->reader_mutex);
      return vacuum(*vault.shared->reader);
    }
    std::lock_guard lock(vault.shared->writer_mutex);
    return vacuum(vault.shared->writer);
  }
  // A connection of its own, so the vault's reader and writer stay free. It is
  // opened read-write because SQLite 3.40 cannot VACUUM INTO from a read-only
  // connection a STRICT table with a virtual generated column; nothing is written.
  MOR_ASSIGN(auto conn, sql::Connection::open(*vault.shared->database_path, SQLITE_OPEN_READWRITE));
  return vacuum(conn);
}

// Goes by the last dot and by exact case: "ab.tmp" matches, while "ab.TMP", "a.tmp.1" and ".tmp",
// whose only dot comes first, do not.
bool has_tmp_extension(const fs::path& name) {
  std::string n = name.filename().string();
  size_t dot = n.rfind('.');
  return dot != std::string::npos && dot != 0 && n.compare(dot + 1, std::string::npos, "tmp") == 0;
}

// A failed link of whatever cause falls back to copying. The copy refuses an existing target, so
// nothing is overwritten.
Status link_or_copy(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_hard_link(from, to, ec);
  if (!ec) return {};
  fs::copy_file(from, to, ec);
  if (ec) return fail(CoreError::io(ec));
  return {};
}

// Goes exactly two levels deep. Files lying directly in the store are left out, an empty shard
// still gets its folder, and a store that cannot be opened is an error.
Status copy_attachments(const fs::path& store, const fs::path& target) {
  MOR_TRY(create_private_folders(target));
  std::error_code ec;
  fs::directory_iterator shards(store, ec);
  if (ec) return fail(CoreError::io(ec));
  for (const auto& shard : shards) {
    std::error_code entry_ec;
    // Links are skipped: a backup holds the store's own files, never what a link points at.
    if (shard.symlink_status(entry_ec).type() != fs::file_type::directory || entry_ec) continue;
    fs::path shard_target = target / shard.path().filename();
    MOR_TRY(create_private_folders(shard_target));
    fs::directory_iterator files(shard.path(), ec);
    if (ec) return fail(CoreError::io(ec));
    for (const auto& file : files) {
      auto type = file.symlink_status(entry_ec).type();
      // A folder inside a shard passes this filter, then fails in link_or_copy and ends the backup
      // with an I/O error.
      if (entry_ec || type == fs::file_type::symlink || has_tmp_extension(file.path())) continue;
      MOR_TRY(link_or_copy(file.path(), shard_target / file.path().filename()));
    }
  }
  return {};
}

// The new name lives in the parent folder's entries, so that folder is synced after the rename.
// This is best effort: the result is ignored.
void sync_folder(const fs::path& folder) {
  if (int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

fs::path backups_folder_of(const Vault& vault) {
  fs::path folder = fs::absolute(vault.vault_folder).lexically_normal();
  // A trailing slash leaves an empty last part, which is dropped first: "/data/vault/" becomes
  // "/data/vault" and gives "/data/backups". The root is its own parent and gives "/backups".
  if (folder.has_filename() == false) folder = folder.parent_path();
  return folder.has_parent_path() && folder.parent_path() != folder ? folder.parent_path() / "backups"
                                                                    : folder / "backups";
}

Result<fs::path> create_backup_in(const Vault& vault, const fs::path& backups_folder) {
  fs::path final_folder = backups_folder / ("moraine-" + format_stamp(now_ms()));
  fs::path partial = final_folder;
  partial += ".partial";
  // Both names are checked before anything is created, so an unfinished folder with the same stamp
  // also refuses the backup.
  if (path_taken(final_folder) || path_taken(partial)) return fail(already_exists(final_folder));
  MOR_TRY(create_private_folders(partial));
  fs::path db_target = partial / "moraine.db";
  if (path_taken(db_target)) return fail(already_exists(db_target));
  MOR_TRY(create_private_file_if_missing(db_target));  // VACUUM INTO fills an empty file, keeping its mode

  MOR_TRY(copy_database(vault, db_target));
  MOR_TRY(copy_attachments(vault.attachments_folder, partial / "attachments"));

  std::error_code ec;
  // Both names are in the same folder, so this is a rename within one file system and moves no
  // file contents.
  fs::rename(partial, final_folder, ec);
  if (ec) return fail(CoreError::io(ec));
  sync_folder(backups_folder);
  return final_folder;
}

}  // namespace mor
