/*
 * Opens vaults on real files in temporary folders and checks what is left on disk as well as what
 * open_vault returns. Most cases first prepare a database at a chosen version or with foreign
 * content, close it, and then open the folder as the program would. Refusals are checked by
 * comparing file bytes or folder names from before and after. The last test turns to close_vault
 * and what a closed vault still allows.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <iterator>
#include <set>

#include "core/base/clock.h"
#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"
#include "core/vault/migrations.h"
#include "core/vault/vault.h"

namespace mor {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A folder that does not exist gives an empty set instead of an exception, because the error code
// is taken and the iterator is then at its end.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.insert(e.path().filename().string());
  return names;
}

// A vault folder whose database sits at `version`, closed again.
void make_vault_at(const fs::path& vault_folder, int64_t version) {
  fs::create_directories(vault_folder);
  auto conn = testing::open_at_version(vault_folder / "moraine.db", version);
}

TEST(OpenVault, NewVaultIsCreatedAndMigratedWithoutACopy) {
  TempDir dir;
  fs::path folder = dir / "deep/data/vault";
  auto vault = open_vault(folder, "dev-1");
  ASSERT_TRUE(vault) << vault.error().display();
  EXPECT_TRUE(fs::exists(folder / "moraine.db"));
  EXPECT_TRUE(fs::is_directory(folder / "attachments"));
  // Opening only reports where thumbnails belong; unlike attachments, the folder is not made here.
  EXPECT_FALSE(fs::exists(folder / "thumbnails"));
  EXPECT_EQ(vault->thumbnails_folder, fs::absolute(folder) / "thumbnails");
  // Copies go beside the vault folder, not into it: for deep/data/vault that is deep/data/backups.
  // A new database has version 0, so none is made.
  EXPECT_FALSE(fs::exists(dir / "deep/data/backups"));
  EXPECT_TRUE(vault->actor.is_user());
  EXPECT_EQ(vault->shared->device_id, "dev-1");
  EXPECT_TRUE(vault->shared->reader.has_value());

  auto& writer = vault->shared->writer;
  EXPECT_EQ(testing::query_int(writer, "PRAGMA user_version"), kSchemaVersion);
  EXPECT_EQ(testing::query_text(writer, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(testing::query_int(writer, "PRAGMA foreign_keys"), 1);
  // SQLite reports this setting as a number, and 2 is FULL.
  EXPECT_EQ(testing::query_int(writer, "PRAGMA synchronous"), 2);
  // A negative cache size counts KiB, so -65536 asks for 64 MiB whatever the page size.
  EXPECT_EQ(testing::query_int(*vault->shared->reader, "PRAGMA cache_size"), -65536);
  auto id = get_app_meta(*vault->shared, "vault_id");
  ASSERT_TRUE(id && *id);
  // A UUID as text has 32 hex digits and 4 hyphens, 36 characters.
  EXPECT_EQ((*id)->size(), 36u);
  auto created = get_app_meta(*vault->shared, "created_at");
  ASSERT_TRUE(created && *created);
  EXPECT_NEAR(std::stoll(**created), now_ms(), 60000);
}

TEST(OpenVault, ReopeningKeepsTheFirstFactsAndMakesNoCopy) {
  TempDir dir;
  std::string first_id;
  {
    auto vault = open_vault(dir / "vault", "dev");
    ASSERT_TRUE(vault);
    first_id = **get_app_meta(*vault->shared, "vault_id");
  }
  fs::remove_all(dir / "vault/attachments");
  auto vault = open_vault(dir / "vault", "dev");
  ASSERT_TRUE(vault);
  // Each opening offers a new id, but INSERT OR IGNORE leaves the row already stored under the
  // key.
  EXPECT_EQ(**get_app_meta(*vault->shared, "vault_id"), first_id);
  EXPECT_TRUE(fs::is_directory(dir / "vault/attachments"));  // made again
  EXPECT_FALSE(fs::exists(dir / "backups"));
}

TEST(OpenVault, UpgradeMakesOneSafetyCopyNamedByVersionAndStamp) {
  TempDir dir;
  make_vault_at(dir / "vault", 12);
  auto vault = open_vault(dir / "vault", "dev");
  ASSERT_TRUE(vault) << vault.error().display();
  auto copies = names_in(dir / "backups");
  ASSERT_EQ(copies.size(), 1u);
  const std::string name = *copies.begin();
  EXPECT_TRUE(name.starts_with("pre-migration-v12-")) << name;
  // The date in the sample serves only for its length. An equal length also shows that no number
  // was added to the name.
  EXPECT_EQ(name.size(), std::string("pre-migration-v12-20250304-100000.db").size()) << name;
  auto copy = sql::Connection::open(dir / "backups" / name, SQLITE_OPEN_READONLY);
  ASSERT_TRUE(copy);
  // The copy is made before the migrations run, so it still holds the old version while the vault
  // itself has moved on.
  EXPECT_EQ(testing::query_int(*copy, "PRAGMA user_version"), 12);
  EXPECT_EQ(testing::query_text(*copy, "PRAGMA integrity_check"), "ok");
}

TEST(OpenVault, CopiesInTheSameSecondTakeNumberedNames) {
  TempDir dir;
  fs::create_directories(dir / "backups");
  // Taking the plain names of the coming seconds forces the numbered templates.
  auto take = [&](const std::string& suffix) {
    // Six stamps, from one second ago to four seconds ahead, so the name open_vault picks is taken
    // even if the clock moves on during the test.
    for (int s = -1; s < 5; ++s)
      std::ofstream(dir / "backups" /
                    ("pre-migration-v12-" + format_stamp(now_ms() + s * int64_t{1000}) + suffix + ".db"));
  };
  take("");
  // With the plain names taken the first round gets -2. Those names are then taken as well, so the
  // second round has to go on to -3.
  for (const std::string expected : {"-2", "-3"}) {
    // The opening of the round before upgraded this vault; only a fresh one at version 12 calls
    // for another copy.
    fs::remove_all(dir / "vault");
    make_vault_at(dir / "vault", 12);
    auto before = names_in(dir / "backups");
    ASSERT_TRUE(open_vault(dir / "vault", "dev"));
    auto after = names_in(dir / "backups");
    ASSERT_EQ(after.size(), before.size() + 1);
    std::string made;
    for (const auto& n : after)
      if (!before.contains(n)) made = n;
    EXPECT_TRUE(made.ends_with(expected + ".db")) << made;
    // The files made by take are empty, so a size above zero shows that a real copy was written.
    EXPECT_GT(fs::file_size(dir / "backups" / made), 0u);
    take(expected);
  }
}

TEST(OpenVault, ALeftoverPartialCopyNeverCountsAsACopy) {
  TempDir dir;
  // Version 26 is the last one that still needs an upgrade, and so a copy.
  make_vault_at(dir / "vault", 26);
  fs::create_directories(dir / "backups");
  for (int s = -1; s < 5; ++s)
    std::ofstream(dir / "backups" / ("pre-migration-v26-" + format_stamp(now_ms() + s * int64_t{1000}) + ".db.partial"))
        << "half a copy";
  ASSERT_TRUE(open_vault(dir / "vault", "dev"));
  int finished = 0;
  for (const auto& n : names_in(dir / "backups")) {
    // Leftovers for other seconds stay in the folder; they end in .partial and are passed over
    // here.
    if (!n.ends_with(".db")) continue;
    ++finished;
    auto copy = sql::Connection::open(dir / "backups" / n, SQLITE_OPEN_READONLY);
    ASSERT_TRUE(copy);
    EXPECT_EQ(testing::query_int(*copy, "PRAGMA user_version"), 26);
  }
  EXPECT_EQ(finished, 1);
}

TEST(OpenVault, TooNewVaultIsRefusedAndLeftUntouched) {
  TempDir dir;
  make_vault_at(dir / "vault", 27);
  {
    auto conn = sql::Connection::open(dir / "vault/moraine.db", SQLITE_OPEN_READWRITE);
    // Leaving WAL mode puts the whole database into the one file, so comparing its bytes is enough
    // and a -wal file found later would come from open_vault.
    ASSERT_TRUE(conn->exec("PRAGMA journal_mode = DELETE; PRAGMA user_version = 28"));
  }
  const std::string before = read_bytes(dir / "vault/moraine.db");
  auto vault = open_vault(dir / "vault", "dev");
  ASSERT_FALSE(vault);
  EXPECT_EQ(vault.error().kind(), ErrorKind::VaultTooNew);
  EXPECT_EQ(vault.error().found(), 28);
  EXPECT_EQ(vault.error().supported(), 27);
  EXPECT_EQ(read_bytes(dir / "vault/moraine.db"), before);
  EXPECT_FALSE(fs::exists(dir / "vault/moraine.db-wal"));
  // The version is looked at before the safety copy, so a refused vault leaves no backup either.
  EXPECT_FALSE(fs::exists(dir / "backups"));
}

TEST(OpenVault, OnlyAnEmptyFileOrOneOfOurVaultsIsOpened) {
  struct Case {
    std::string what;
    std::string sql;    // run on a fresh database file; none: `bytes` are the file
    std::string bytes;
    std::optional<ErrorKind> refused;
  };
  // The first four have user_version 0, so the count of objects in sqlite_master decides, and a
  // view counts as much as a table. VACUUM writes a proper database file that holds no objects.
  // The 4096 letters have no SQLite header, so that refusal comes from the database layer as Db,
  // not as Invalid.
  const Case cases[] = {
      {"an empty file", "", "", std::nullopt},
      {"an empty database", "PRAGMA page_size = 4096; VACUUM", "", std::nullopt},
      {"another program's table", "CREATE TABLE recipes(id INTEGER PRIMARY KEY, name TEXT)", "", ErrorKind::Invalid},
      {"another program's view", "CREATE VIEW answer AS SELECT 42", "", ErrorKind::Invalid},
      {"no database at all", "", std::string(4096, 'x'), ErrorKind::Db},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path db = dir / "vault" / "moraine.db";
    fs::create_directories(db.parent_path());
    if (c.sql.empty()) {
      std::ofstream(db, std::ios::binary) << c.bytes;
    } else {
      auto conn = sql::Connection::open(db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
      ASSERT_TRUE(conn);
      // As above, journal_mode = DELETE keeps everything in the main file for the comparison of
      // bytes.
      ASSERT_TRUE(conn->exec("PRAGMA journal_mode = DELETE; " + c.sql));
    }
    const std::string before = read_bytes(db);
    auto vault = open_vault(dir / "vault", "dev");
    if (!c.refused) {
      ASSERT_TRUE(vault) << vault.error().display();
      auto version = vault->shared->writer.query_int("PRAGMA user_version");
      EXPECT_EQ(*version, kSchemaVersion);
      close_vault(*vault->shared);
      continue;
    }
    ASSERT_FALSE(vault);
    EXPECT_EQ(vault.error().kind(), *c.refused) << vault.error().display();
    if (c.refused == ErrorKind::Invalid)
      EXPECT_EQ(vault.error().text(), fs::absolute(db).string() +
                                          " is not a Moraine vault: it is a database of another program. Nothing was "
                                          "changed.");
    EXPECT_EQ(read_bytes(db), before);
    // Stricter than the bytes alone: no -wal or -shm file and no attachments folder may appear
    // beside a refused database.
    EXPECT_EQ(names_in(db.parent_path()), std::set<std::string>{"moraine.db"});
    EXPECT_FALSE(fs::exists(dir / "backups"));
  }
}

TEST(OpenVault, TheVaultIsPrivateToItsUser) {
  TempDir dir;
  auto vault = open_vault(dir / "data" / "vault", "dev");
  ASSERT_TRUE(vault) << vault.error().display();
  // A write in WAL mode, with the connection kept open, makes sure that the -wal and -shm files
  // are there to be checked.
  ASSERT_TRUE(vault->shared->writer.exec("CREATE TABLE t(x); INSERT INTO t VALUES (1)"));
  auto mode = [](const fs::path& p) { return static_cast<int>(fs::status(p).permissions() & fs::perms::all); };
  for (const char* folder : {"data", "data/vault", "data/vault/attachments"}) EXPECT_EQ(mode(dir / folder), 0700) << folder;
  for (const char* file : {"moraine.db", "moraine.db-wal", "moraine.db-shm"})
    EXPECT_EQ(mode(dir / "data/vault" / file), 0600) << file;
  close_vault(*vault->shared);

  // A vault of an earlier version that others could read is made private when opened.
  fs::permissions(dir / "data/vault/moraine.db", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                                     fs::perms::others_read);
  // The file exists this time, so its mode is tightened on the existing file instead of being set
  // at creation.
  auto again = open_vault(dir / "data" / "vault", "dev");
  ASSERT_TRUE(again);
  EXPECT_EQ(mode(dir / "data/vault/moraine.db"), 0600);
  close_vault(*again->shared);
}

TEST(OpenVault, AnOldTestBuildsVaultIsRefused) {
  TempDir dir;
  make_vault_at(dir / "vault", 11);
  {
    auto conn = sql::Connection::open(dir / "vault/moraine.db", SQLITE_OPEN_READWRITE);
    // One of the three table names is enough for refusal while the version is 18 or lower; the
    // columns do not matter.
    ASSERT_TRUE(conn->exec("CREATE TABLE ai_sessions(id TEXT)"));
  }
  auto vault = open_vault(dir / "vault", "dev");
  ASSERT_FALSE(vault);
  EXPECT_EQ(vault.error().display(),
            "invalid input: this vault (version 11) was made by a test build of an old development branch and "
            "cannot be opened or upgraded by this version");
  EXPECT_FALSE(fs::exists(dir / "backups"));

  // From version 19 on the AI tables are the vault's own.
  TempDir later;
  make_vault_at(later / "vault", 19);
  EXPECT_TRUE(open_vault(later / "vault", "dev"));
}

TEST(OpenVault, AFailedMigrationKeepsEarlierVersionsAndTheCopy) {
  TempDir dir;
  make_vault_at(dir / "vault", 11);
  {
    auto conn = sql::Connection::open(dir / "vault/moraine.db", SQLITE_OPEN_READWRITE);
    // Version 12 adds done_at; a column already named so makes it fail.
    ASSERT_TRUE(conn->exec("ALTER TABLE captures ADD COLUMN done_at INTEGER"));
  }
  auto vault = open_vault(dir / "vault", "dev");
  ASSERT_FALSE(vault);
  EXPECT_EQ(vault.error().kind(), ErrorKind::Db);
  auto conn = sql::Connection::open(dir / "vault/moraine.db", SQLITE_OPEN_READONLY);
  // Version 12 failed inside its own transaction, so neither its changes nor its number were kept.
  EXPECT_EQ(testing::query_int(*conn, "PRAGMA user_version"), 11);
  // The copy was finished before the first migration began, so the failure does not take it away.
  EXPECT_EQ(names_in(dir / "backups").size(), 1u);
}

TEST(CloseVault, RefusesWritesKeepsReadsAndCanRunTwice) {
  TempDir dir;
  auto vault = open_vault(dir / "vault", "dev");
  ASSERT_TRUE(vault);
  ASSERT_TRUE(set_app_meta(*vault, "environment", "tutorial"));
  ASSERT_TRUE(set_app_meta(*vault, "environment", "own"));
  EXPECT_EQ(**get_app_meta(*vault->shared, "environment"), "own");
  // The outer result succeeds and the optional inside it is empty: a missing key is not an error.
  EXPECT_FALSE(*get_app_meta(*vault->shared, "missing"));

  Vault assistant = with_actor(*vault, Actor{"model", ActorKind::Assistant});
  EXPECT_EQ(assistant.actor.kind, ActorKind::Assistant);
  EXPECT_TRUE(vault->actor.is_user());
  // Both handles point to the same shared state and differ in their actor, so closing through one
  // closes the other too.
  EXPECT_EQ(assistant.shared, vault->shared);

  close_vault(*vault->shared);
  // Refused through the assistant's handle, though the vault was closed through the user's.
  auto refused = set_app_meta(assistant, "environment", "x");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), "invalid input: Moraine is closing and is not saving anything new");
  EXPECT_EQ(**get_app_meta(*vault->shared, "environment"), "own");
  // A second close has to pass quietly and leave the closing flag set.
  close_vault(*vault->shared);
  EXPECT_TRUE(vault->shared->closing.load());
}

}  // namespace
}  // namespace mor
