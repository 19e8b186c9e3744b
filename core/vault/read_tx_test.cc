#include "core/vault/read_tx.h"

#include <gtest/gtest.h>

#include "core/testing/vault_test.h"

namespace mor {
namespace {

using testing::must_exec;

class ReadTransaction : public testing::VaultTest {};

TEST_F(ReadTransaction, AllStatementsOfOneReadSeeOneMoment) {
  ASSERT_TRUE(vault_.shared->reader);
  auto seen = with_read_tx(*vault_.shared, [&](sql::Connection& conn) -> Result<std::pair<int64_t, int64_t>> {
    MOR_ASSIGN(int64_t first, conn.query_int("SELECT count(*) FROM folders"));
    // A write commits on the other connection between the two statements.
    must_exec(db(), "INSERT INTO folders(id, name, created_at, updated_at) VALUES ('f', 'Work', 1, 1)");
    MOR_ASSIGN(int64_t second, conn.query_int("SELECT count(*) FROM folders"));
    return std::pair{first, second};
  });
  ASSERT_TRUE(seen) << seen.error().display();
  EXPECT_EQ(seen->first, 0);
  EXPECT_EQ(seen->second, 0);
  // The read transaction is over: the next read sees the write.
  auto after = with_read_tx(*vault_.shared, [](sql::Connection& conn) { return conn.query_int("SELECT count(*) FROM folders"); });
  EXPECT_EQ(*after, 1);
  EXPECT_FALSE(vault_.shared->reader->in_transaction());
}

}  // namespace
}  // namespace mor
