/*
 * Runs create_backup_in on real vaults in temporary folders and checks what ends up on disk, then
 * checks the record counts of vault_info. The Backup fixture fills the attachment store with files
 * that belong in a backup and with entries that must stay out of it. Its tests share that starting
 * point and change one condition before the call, such as the target's file system, a taken name
 * or a missing store. The last test opens a vault of its own and needs no attachments.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "core/base/clock.h"
#include "core/services/backup/backup.h"
#include "core/vault/vault_info.h"
#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"

namespace mor {
namespace {

namespace fs = std::filesystem;
using testing::must_exec;
using testing::query_int;

class Backup : public ::testing::Test {
 protected:
  void SetUp() override {
    auto v = open_vault(dir_ / "data/vault", "dev");
    ASSERT_TRUE(v) << v.error().display();
    vault_ = std::move(*v);
    must_exec(vault_.shared->writer, R"(
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c1', 'One', 1, 1, 1);
      INSERT INTO captures(id, raw_text, created_at, updated_at) VALUES ('k1', 'a capture', 1, 1);
    )");
    // These names probe the temporary-file rule: of the four in this shard, "partial.tmp" alone
    // has a lower-case "tmp" after a dot that is not the first character, so it alone is dropped.
    put("ab/abcdef", "stored file");
    put("ab/partial.tmp", "half written");
    put("ab/upper.TMP", "kept");
    put("ab/.tmp", "kept too");
    put("cd/x", "other shard");
    put("loose-file", "not in a shard");
    fs::create_directories(vault_.attachments_folder / "empty");
    // A symlink may be made before its target. By the time a backup runs it points at a real
    // folder, so following it would bring the outside file into the copy.
    fs::create_symlink(dir_ / "elsewhere", vault_.attachments_folder / "linked-shard");
    fs::create_directories(dir_ / "elsewhere");
    std::ofstream(dir_ / "elsewhere/secret") << "outside the store";
    fs::create_symlink(dir_ / "elsewhere/secret", vault_.attachments_folder / "ab/link");
  }
  void put(const std::string& rel, const std::string& content) {
    fs::create_directories((vault_.attachments_folder / rel).parent_path());
    std::ofstream(vault_.attachments_folder / rel) << content;
  }
  // Makes the folder as well as naming it, because create_backup_in expects one that exists.
  fs::path backups() {
    fs::path b = backups_folder_of(vault_);
    fs::create_directories(b);
    return b;
  }

  // Declared before vault_ and so destroyed after it; the vault's files lie under this folder.
  testing::TempDir dir_;
  Vault vault_;
};

TEST_F(Backup, CopiesTheDatabaseAndLinksTheStoredFiles) {
  // The vault is at data/vault, so its backups go beside it in data/backups.
  EXPECT_EQ(backups_folder_of(vault_), fs::absolute(dir_ / "data/backups"));
  auto made = create_backup_in(vault_, backups());
  ASSERT_TRUE(made) << made.error().display();
  EXPECT_TRUE(made->filename().string().starts_with("moraine-"));
  EXPECT_FALSE(fs::exists(fs::path(made->string() + ".partial")));

  auto copy = sql::Connection::open(*made / "moraine.db", SQLITE_OPEN_READONLY);
  ASSERT_TRUE(copy);
  EXPECT_EQ(testing::query_text(*copy, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(query_int(*copy, "SELECT COUNT(*) FROM captures"), 1);
  // The copy must carry the vault's schema version. VaultInfo.CountsLiveRecords below expects the
  // same 27, so a new schema version changes both places.
  EXPECT_EQ(query_int(*copy, "PRAGMA user_version"), 27);

  fs::path a = *made / "attachments";
  EXPECT_TRUE(fs::exists(a / "ab/abcdef"));
  EXPECT_EQ(fs::hard_link_count(a / "ab/abcdef"), 2u);  // shared with the store, same file system
  EXPECT_FALSE(fs::exists(a / "ab/partial.tmp"));
  EXPECT_TRUE(fs::exists(a / "ab/upper.TMP"));
  EXPECT_TRUE(fs::exists(a / "ab/.tmp"));
  EXPECT_TRUE(fs::exists(a / "cd/x"));
  EXPECT_TRUE(fs::is_directory(a / "empty"));
  EXPECT_FALSE(fs::exists(a / "loose-file"));
  // Asks about the link itself. A plain exists on the path would follow it and could miss a copied
  // link whose target is gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(a / "linked-shard")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(a / "ab/link")));
}

TEST_F(Backup, AcrossFileSystemsTheFilesAreCopied) {
  // This relies on /dev/shm being another file system than the one holding dir_. On the same one
  // the hard link would succeed and the count below would be 2.
  testing::TempDir other("/dev/shm");
  auto made = create_backup_in(vault_, other.path());
  ASSERT_TRUE(made) << made.error().display();
  EXPECT_EQ(fs::hard_link_count(*made / "attachments/ab/abcdef"), 1u);
  std::ifstream in(*made / "attachments/ab/abcdef");
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "stored file");
}

TEST_F(Backup, ATakenSecondIsRefusedAndLeavesTheFirstAlone) {
  fs::path b = backups();
  // Take the names of the coming seconds, the way an earlier backup would have.
  for (int s = -1; s < 5; ++s) {
    fs::create_directories(b / ("moraine-" + format_stamp(now_ms() + s * int64_t{1000})));
    std::ofstream(b / ("moraine-" + format_stamp(now_ms() + s * int64_t{1000})) / "marker") << "first";
  }
  auto again = create_backup_in(vault_, b);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind(), ErrorKind::Invalid);
  EXPECT_TRUE(again.error().text().ends_with(" already exists")) << again.error().text();
  // A folder added by the refused call, finished or not, would have no marker and fail here.
  for (const auto& e : fs::directory_iterator(b)) EXPECT_TRUE(fs::exists(e.path() / "marker")) << e.path();
}

TEST_F(Backup, AnUnfinishedFolderIsNeverTakenForABackup) {
  fs::path b = backups();
  // With the store gone, copy_attachments fails on opening it, which happens after the database
  // copy has succeeded.
  fs::remove_all(vault_.attachments_folder);
  auto failed = create_backup_in(vault_, b);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ErrorKind::Io);
  // The database was written, but only under the unfinished name.
  int finished = 0, partial = 0;
  for (const auto& e : fs::directory_iterator(b)) {
    if (e.path().extension() == ".partial") {
      ++partial;
      EXPECT_TRUE(fs::exists(e.path() / "moraine.db"));
    } else {
      ++finished;
    }
  }
  EXPECT_EQ(finished, 0);
  EXPECT_EQ(partial, 1);
}

TEST_F(Backup, AFolderInsideAShardCannotBeBackedUp) {
  // A directory can be neither hard-linked nor copied by copy_file, so both attempts in
  // link_or_copy fail.
  fs::create_directories(vault_.attachments_folder / "ab/nested");
  auto failed = create_backup_in(vault_, backups());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ErrorKind::Io);
}

TEST_F(Backup, APathThatIsNotUtf8StillWorks) {
  // The byte 0xFF never occurs in UTF-8, so the backup works only if the path reaches SQLite as
  // raw bytes. For display it is replaced by U+FFFD.
  fs::path odd = dir_ / "d\xff" "ta";
  fs::create_directories(odd);
  auto made = create_backup_in(vault_, odd);
  ASSERT_TRUE(made) << made.error().display();
  EXPECT_TRUE(fs::exists(*made / "moraine.db"));
  EXPECT_NE(path_display_text(*made).find("d\uFFFDta"), std::string::npos);
}

TEST(VaultInfo, CountsLiveRecords) {
  testing::TempDir dir;
  auto vault = open_vault(dir / "vault", "dev-9");
  ASSERT_TRUE(vault);
  auto empty = vault_info(*vault);
  ASSERT_TRUE(empty) << empty.error().display();
  // The whole text is compared, so the order of the keys is checked along with the values.
  EXPECT_EQ(dump_compact(vault_info_json(*empty)),
            R"({"vault_id":")" + empty->vault_id + R"(","device_id":"dev-9","path":")" + (dir / "vault").string() +
                R"(","schema_version":27,"contexts":0,"captures":0,"entries":0,"checkpoints":0,"revisions":0})");
  must_exec(vault->shared->writer, R"(
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c1', 'A', 1, 1, 1);
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, archived_at) VALUES ('c2', 'B', 1, 1, 1, 3);
    INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES ('e1', 'c1', 'fact', 'x', 1, 1),
      ('e2', 'c1', 'fact', 'y', 1, 1);
    UPDATE entries SET deleted_at = 5 WHERE id = 'e2';
    INSERT INTO revisions(id, entity_type, entity_id, rev, data, device_id, created_at) VALUES
      ('r1', 'entry', 'e1', 1, '{}', 'd', 1), ('r2', 'entry', 'e2', 1, '{}', 'd', 1);
  )");
  auto info = vault_info(*vault);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->contexts, 2);  // archived contexts count
  EXPECT_EQ(info->entries, 1);
  // Revision r2 counts although its entry e2 is deleted.
  EXPECT_EQ(info->revisions, 2);
  // Clearing deleted_at alone brings the count from 1 to 2, so that column decides whether an
  // entry is live.
  must_exec(vault->shared->writer, "UPDATE entries SET deleted_at = NULL WHERE id = 'e2'");
  EXPECT_EQ(vault_info(*vault)->entries, 2);
}

}  // namespace
}  // namespace mor
