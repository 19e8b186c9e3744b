/*
 * Opens vaults in temporary folders and checks when the read indexes appear: while opening a small
 * vault, whether new or migrated, or by a later build for a vault above the page limit. The
 * helpers compare the declared list with what the database lacks. Where a test drops the indexes,
 * it closes the vault and opens it again, since opening is the step that decides whether to make
 * them. One stream page read with and without them must come out as the same text.
 */
#include "core/vault/read_indexes.h"

#include <gtest/gtest.h>

#include "core/services/stream/stream_page.h"
#include "core/testing/fixture_db.h"
#include "core/testing/schema_dump.h"
#include "core/testing/shaped_vault.h"
#include "core/testing/temp_dir.h"
#include "core/vault/migrations.h"

namespace mor {
namespace {

namespace fs = std::filesystem;

// Keeps the order of the declared list, which is also the order missing_read_indexes reports in,
// so a vault that lacks them all compares equal to this.
std::vector<std::string> all_names() {
  std::vector<std::string> names;
  for (const ReadIndex& index : read_indexes()) names.emplace_back(index.name);
  return names;
}

std::vector<std::string> missing(sql::Connection& conn) {
  auto names = missing_read_indexes(conn);
  EXPECT_TRUE(names) << names.error().display();
  // A failed lookup gives a made-up name, so that a caller expecting an empty list fails too
  // instead of taking the error for "none missing".
  return names ? *names : std::vector<std::string>{"error"};
}

Vault opened(const fs::path& folder) {
  auto vault = open_vault(folder, "dev");
  EXPECT_TRUE(vault) << vault.error().display();
  return vault ? std::move(*vault) : Vault{};
}

// A context "c" of shaped thoughts.
void seed(sql::Connection& w, int64_t thoughts) {
  testing::must_exec(w, "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) "
                        "VALUES ('c', 'Plan', 1, 1, 1)");
  ASSERT_TRUE(testing::seed_shaped_context(w, "c", thoughts, 1000));
  ASSERT_TRUE(testing::vary_thoughts(w, "c", "c"));
}

// DROP INDEX stands here without IF EXISTS, so every index must be there when this is called. The
// connections still believe they have them until note_read_indexes runs.
void drop_read_indexes(sql::Connection& conn) {
  for (const ReadIndex& index : read_indexes()) testing::must_exec(conn, "DROP INDEX " + std::string(index.name));
}

TEST(ReadIndexes, ANewAndAMigratedVaultBothGetThemAndKeepTheSchema) {
  testing::TempDir dir;
  fs::create_directories(dir / "old");
  { auto old = testing::open_at_version(dir / "old" / "moraine.db", 16); }
  Vault made = opened(dir / "new"), migrated = opened(dir / "old");
  ASSERT_TRUE(made.shared && migrated.shared);
  auto fresh = testing::open_at_version(dir / "fresh.db", kSchemaVersion);
  for (Vault* v : {&made, &migrated}) {
    EXPECT_EQ(missing(v->shared->writer), std::vector<std::string>{});
    EXPECT_TRUE(v->shared->writer.has_read_indexes());
    EXPECT_TRUE(v->shared->reader->has_read_indexes());
    // They are not part of the schema: both vaults are the schema of their version, and no more.
    EXPECT_EQ(testing::dump_schema(v->shared->writer), testing::dump_schema(fresh));
    EXPECT_EQ(testing::query_int(v->shared->writer, "PRAGMA user_version"), kSchemaVersion);
  }
  // The lookup goes by `name` and the creation by `sql`. If the two differed, the index would be
  // made and still be reported missing at each open.
  for (const ReadIndex& index : read_indexes()) {
    EXPECT_TRUE(index.name.starts_with(kReadIndexPrefix)) << index.name;
    EXPECT_TRUE(index.sql.starts_with("CREATE INDEX IF NOT EXISTS " + std::string(index.name) + " ON ")) << index.sql;
  }
}

TEST(ReadIndexes, ABigVaultGetsThemOnceTheProgramHasStartedAndReadsTheSameMeanwhile) {
  testing::TempDir dir;
  std::string before;
  {
    Vault v = opened(dir / "vault");
    auto& w = v.shared->writer;
    // The ballast written after the seed is 4096 * 4096 / 2 = 8,388,608 zero bytes; hex doubles
    // that to 16,777,216 characters and replace keeps the length. At 4096 bytes a page this alone
    // fills 4096 pages, and the rest of the vault takes it over the limit.
    seed(w, 300);
    // More pages than a vault that gets them at once.
    testing::must_exec(w, "INSERT INTO app_meta(key, value) VALUES ('ballast', "
                          "replace(hex(zeroblob(" + std::to_string(kReadIndexesOnOpenMostPages * 4096 / 2) +
                          ")), '00', 'ab'))");
    drop_read_indexes(w);
    // Both connections were told at opening that the indexes exist. Without this call the stream's
    // statements could still name a dropped index with INDEXED BY, which SQLite refuses to
    // prepare.
    ASSERT_TRUE(note_read_indexes(*v.shared));
    auto page = stream_page(v, {.context_id = "c", .filter = StreamFilter{.stray = StrayFilter::Open}});
    ASSERT_TRUE(page) << page.error().display();
    before = dump_compact(stream_page_json(*page));
    close_vault(*v.shared);
  }
  Vault v = opened(dir / "vault");
  EXPECT_EQ(missing(v.shared->writer), all_names());
  EXPECT_FALSE(v.shared->reader->has_read_indexes());
  // An error comes back as its text, which differs from the saved page, so the comparison fails
  // and shows the reason.
  auto read = [&] {
    auto page = stream_page(v, {.context_id = "c", .filter = StreamFilter{.stray = StrayFilter::Open}});
    return page ? dump_compact(stream_page_json(*page)) : page.error().display();
  };
  EXPECT_EQ(read(), before);

  ASSERT_TRUE(build_read_indexes(*v.shared));
  EXPECT_EQ(missing(v.shared->writer), std::vector<std::string>{});
  EXPECT_TRUE(v.shared->writer.has_read_indexes());
  EXPECT_TRUE(v.shared->reader->has_read_indexes());
  EXPECT_EQ(read(), before);
  // Once: a second build finds them there and writes nothing.
  const int64_t changes = sqlite3_total_changes64(v.shared->writer.raw());
  // The change counter counts rows of INSERT, UPDATE and DELETE, not a CREATE INDEX, so the size
  // of the write-ahead log is compared as well.
  const auto wal = fs::file_size(dir / "vault" / "moraine.db-wal");
  ASSERT_TRUE(build_read_indexes(*v.shared));
  // build_read_indexes returns early on the writer's flag, so create_read_indexes is called
  // directly to take the path that asks the database and finds none missing.
  ASSERT_TRUE(create_read_indexes(v.shared->writer));
  EXPECT_EQ(sqlite3_total_changes64(v.shared->writer.raw()), changes);
  EXPECT_EQ(fs::file_size(dir / "vault" / "moraine.db-wal"), wal);
}

// A build that lacks them leaves them out of what it makes; this one makes them again.
TEST(ReadIndexes, AVaultWithoutThemIsWholeAndGetsThemBack) {
  testing::TempDir dir;
  {
    Vault v = opened(dir / "vault");
    auto& w = v.shared->writer;
    seed(w, 200);
    drop_read_indexes(w);
    EXPECT_EQ(testing::query_text(w, "PRAGMA integrity_check"), "ok");
    close_vault(*v.shared);
  }
  Vault v = opened(dir / "vault");
  EXPECT_EQ(missing(v.shared->writer), std::vector<std::string>{});
  EXPECT_EQ(testing::query_text(v.shared->writer, "PRAGMA integrity_check"), "ok");
  // foreign_key_check gives one row for each broken reference, so no row means that none is
  // broken.
  EXPECT_EQ(testing::query_text(v.shared->writer, "PRAGMA foreign_key_check"), "(no row)");
}

}  // namespace
}  // namespace mor
