#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "core/testing/fixture_db.h"
#include "core/testing/schema_dump.h"
#include "core/testing/temp_dir.h"
#include "core/sql/connection.h"
#include "core/vault/migrations.h"

namespace mor {
namespace {

// The checked-in picture of the final schema; MOR_UPDATE_GOLDEN=1 rewrites it.
const std::filesystem::path kGolden = std::filesystem::path(MOR_SOURCE_DIR) / "core/vault/testdata/schema_v27.txt";
// The script a new vault is made from; MOR_UPDATE_GOLDEN=1 writes it from the migrations.
const std::filesystem::path kFinalSchema = std::filesystem::path(MOR_SOURCE_DIR) / "core/vault/final_schema.sql";
constexpr std::string_view kFinalSchemaHeader =
    "-- The vault's schema as its migrations leave it, made in one go for a new\n"
    "-- vault. Written by the schema test (MOR_UPDATE_GOLDEN=1); do not edit.\n\n";

TEST(Schema, AnEmptyDatabaseMigratesToTheFinalSchema) {
  testing::TempDir dir;
  auto db = testing::open_at_version(dir / "v.db", kSchemaVersion);
  EXPECT_EQ(testing::query_int(db, "PRAGMA user_version"), 27);
  std::string dump = testing::dump_schema(db);
  if (getenv("MOR_UPDATE_GOLDEN")) std::ofstream(kGolden, std::ios::binary) << dump;
  std::ifstream in(kGolden, std::ios::binary);
  ASSERT_TRUE(in) << kGolden;
  std::string expected{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(dump, expected);
}

TEST(Schema, ANewVaultFromTheFinalSchemaEqualsAMigratedOne) {
  testing::TempDir dir;
  auto migrated = testing::open_at_version(dir / "migrated.db", kSchemaVersion);
  if (getenv("MOR_UPDATE_GOLDEN"))
    std::ofstream(kFinalSchema, std::ios::binary) << kFinalSchemaHeader << testing::schema_script(migrated);

  auto made = sql::Connection::open(dir / "made.db", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(made);
  ASSERT_TRUE(made->exec("PRAGMA journal_mode = WAL"));
  auto created = migrate_vault(*made, testing::kTestDevice);
  ASSERT_TRUE(created) << created.error().display();
  EXPECT_EQ(testing::query_int(*made, "PRAGMA user_version"), kSchemaVersion);
  EXPECT_EQ(testing::dump_schema(*made), testing::dump_schema(migrated));
  // The full-text tables' own rows (structure, settings) and any rows a migration left behind.
  EXPECT_EQ(testing::dump_rows(*made), testing::dump_rows(migrated));
  EXPECT_EQ(testing::query_text(*made, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(testing::query_text(*made, "PRAGMA foreign_key_check"), "(no row)");
}

TEST(Schema, AnOlderVaultStillRunsItsMigrations) {
  testing::TempDir dir;
  auto db = testing::open_at_version(dir / "v.db", 16);
  auto migrated = migrate_vault(db, testing::kTestDevice);
  ASSERT_TRUE(migrated) << migrated.error().display();
  EXPECT_EQ(testing::query_int(db, "PRAGMA user_version"), kSchemaVersion);
  auto fresh = testing::open_at_version(dir / "fresh.db", kSchemaVersion);
  EXPECT_EQ(testing::dump_schema(db), testing::dump_schema(fresh));
}

TEST(Schema, EveryVersionStepsTheVersionByOne) {
  testing::TempDir dir;
  auto db = testing::open_at_version(dir / "v.db", 0);
  for (int64_t v = 1; v <= kSchemaVersion; ++v) {
    ASSERT_EQ(testing::upgrade_to(db, v), "") << "version " << v;
    ASSERT_EQ(testing::query_int(db, "PRAGMA user_version"), v);
  }
  EXPECT_EQ(testing::query_text(db, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(testing::query_text(db, "PRAGMA foreign_key_check"), "(no row)");
}

TEST(Schema, AVaultAtTwentySixRunsOnlyTheLast) {
  testing::TempDir dir;
  auto db = testing::open_at_version(dir / "v.db", 26);
  testing::must_exec(db, "INSERT INTO explorations(id, created_at, updated_at, destination) VALUES ('n1', 1, 1, 'archive')");
  ASSERT_EQ(testing::upgrade_to(db, 27), "");
  // Version 27 clears the old archive destination and then forbids it.
  EXPECT_EQ(testing::query_text(db, "SELECT destination FROM explorations"), "NULL");
}

}  // namespace
}  // namespace mor
