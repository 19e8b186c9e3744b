#include "core/vault/fulltext_merge.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"
#include "core/vault/recorders.h"
#include "core/vault/write_tx.h"

namespace mor {
namespace {

using testing::query_int;

class FulltextMerge : public ::testing::Test {
 protected:
  void SetUp() override {
    auto v = open_vault(dir_ / "vault", "dev-m");
    ASSERT_TRUE(v) << v.error().display();
    vault_ = std::move(*v);
    testing::must_exec(vault_.shared->writer, "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) "
                                              "VALUES ('c1', 'T', 1, 1, 1)");
  }

  // One thought a commit, as a user writes them.
  void write_thoughts(int count) {
    for (int i = 0; i < count; ++i) {
      auto r = write_tx(vault_, [&](WriteTx& tx) -> Status {
        std::string id = "t" + std::to_string(next_++);
        MOR_ASSIGN(auto stmt, tx.conn.cached("INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) "
                                             "VALUES (?1, 'c1', 'thought', 'glacier ' || ?1, ?2, ?2)"));
        stmt.bind(1, id).bind(2, tx.now);
        MOR_TRY(stmt.run());
        return record_change(tx, "entry", id, "put", 1);
      });
      ASSERT_TRUE(r) << r.error().display();
    }
  }

  // On the reader, so it may run while the idle merger holds the writer.
  int64_t data_rows() {
    return with_reader(*vault_.shared, [](sql::Connection& c) { return query_int(c, "SELECT COUNT(*) FROM entries_fts_data"); });
  }

  testing::TempDir dir_;
  Vault vault_;
  int next_ = 0;
};

TEST_F(FulltextMerge, EveryIndexMergesNothingInsideAWrite) {
  auto& w = vault_.shared->writer;
  for (const char* table : {"contexts_fts", "entries_fts", "captures_fts", "refs_fts", "checkpoints_fts",
                            "exploration_notes_fts", "explorations_fts"})
    EXPECT_EQ(query_int(w, std::string("SELECT v FROM ") + table + "_config WHERE k = 'automerge'"), 0) << table;
  // Opening again finds nothing to change.
  int64_t changes = sqlite3_total_changes64(w.raw());
  ASSERT_TRUE(apply_fulltext_merge_settings(w));
  EXPECT_EQ(sqlite3_total_changes64(w.raw()), changes);
}

TEST_F(FulltextMerge, IdleStepsMergeTheSegmentsWritesLeftAndThenStop) {
  write_thoughts(12);
  // Each commit left a segment of its own: nothing merged them.
  int64_t before = data_rows();
  int steps = 0;
  for (;;) {
    auto worked = merge_fulltext_step(*vault_.shared, 8);
    ASSERT_TRUE(worked) << worked.error().display();
    if (!*worked) break;
    ASSERT_LT(++steps, 100);
  }
  EXPECT_GT(steps, 0);
  EXPECT_LT(data_rows(), before);
  EXPECT_EQ(query_int(vault_.shared->writer, "SELECT COUNT(*) FROM entries_fts WHERE entries_fts MATCH 'glacier'"), 12);
  testing::must_exec(vault_.shared->writer, "INSERT INTO entries_fts(entries_fts, rank) VALUES ('integrity-check', 1)");
}

TEST_F(FulltextMerge, TheIdleMergerMergesOnceWritesPause) {
  auto merger = IdleFulltextMerger::start(vault_.shared, std::chrono::milliseconds(20));
  write_thoughts(12);
  int64_t written = data_rows();
  // Waits for the merger's steps (no speed is asserted: the bound only ends a hung test).
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (data_rows() >= written && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_LT(data_rows(), written);
  merger.reset();  // stops and joins its thread
  EXPECT_EQ(query_int(vault_.shared->writer, "SELECT COUNT(*) FROM entries_fts WHERE entries_fts MATCH 'glacier'"), 12);
}

TEST_F(FulltextMerge, AStepOnAClosingVaultIsRefused) {
  write_thoughts(6);
  close_vault(*vault_.shared);
  EXPECT_FALSE(merge_fulltext_step(*vault_.shared));
}

}  // namespace
}  // namespace mor
