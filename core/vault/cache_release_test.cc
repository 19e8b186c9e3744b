/*
 * Checks that releasing the writer's cache really shrinks it, and that the same connection can
 * still write afterwards.
 */
#include "core/vault/cache_release.h"

#include <gtest/gtest.h>

#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"
#include "core/vault/write_tx.h"

namespace mor {
namespace {

// Asks SQLite for the bytes held by this connection's page caches; the highest value is required
// by the call but not used.
int cache_bytes(sql::Connection& conn) {
  int used = 0, highest = 0;
  sqlite3_db_status(conn.raw(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
  return used;
}

TEST(ReleaseWriterCache, GivesBackThePagesOfANewVaultAndWritesGoOn) {
  testing::TempDir dir;
  auto vault = open_vault(dir / "vault", "dev-c");
  ASSERT_TRUE(vault) << vault.error().display();
  auto& writer = vault->shared->writer;
  // Making the schema wrote well over a hundred pages.
  int before = cache_bytes(writer);
  // Makes sure there is something to free, or the check after the release would prove little.
  EXPECT_GT(before, 256 * 1024);

  release_writer_cache(*vault->shared);
  EXPECT_LT(cache_bytes(writer), before / 10);

  auto written = write_tx(*vault, [](WriteTx& tx) -> Status {
    MOR_ASSIGN(auto stmt, tx.conn.cached("INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) "
                                         "VALUES ('c1', 'T', ?1, ?1, ?1)"));
    stmt.bind(1, tx.now);
    return stmt.run();
  });
  ASSERT_TRUE(written) << written.error().display();
  // Read through the other connection, so the write must have been committed.
  EXPECT_EQ(testing::query_int(*vault->shared->reader, "SELECT COUNT(*) FROM contexts WHERE id = 'c1'"), 1);
}

}  // namespace
}  // namespace mor
