#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "core/testing/fixture_db.h"
#include "core/testing/schema_dump.h"
#include "core/testing/temp_dir.h"
#include "core/vault/migrations.h"

namespace mor {
namespace {

// The checked-in picture of the final schema; MOR_UPDATE_GOLDEN=1 rewrites it.
const std::filesystem::path kGolden = std::filesystem::path(MOR_SOURCE_DIR) / "core/vault/testdata/schema_v27.txt";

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
