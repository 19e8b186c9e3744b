#include "core/vault/fulltext_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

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
  void write_thoughts(int count, std::string_view words = "") {
    for (int i = 0; i < count; ++i) {
      auto r = write_tx(vault_, [&](WriteTx& tx) -> Status {
        std::string id = "t" + std::to_string(next_++);
        MOR_ASSIGN(auto stmt, tx.conn.cached("INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) "
                                             "VALUES (?1, 'c1', 'thought', 'glacier ' || ?1 || ' ' || ?3, ?2, ?2)"));
        stmt.bind(1, id).bind(2, tx.now).bind(3, words);
        MOR_TRY(stmt.run());
        return record_change(tx, "entry", id, "put", 1);
      });
      ASSERT_TRUE(r) << r.error().display();
    }
  }

  // Runs SQL as one write of its own.
  void write_sql(const std::string& sql) {
    auto r = write_tx(vault_, [&](WriteTx& tx) { return tx.conn.exec(sql); });
    ASSERT_TRUE(r) << r.error().display();
  }

  void merge_to_the_end() {
    for (int steps = 0;; ++steps) {
      auto worked = merge_fulltext_step(*vault_.shared, 8);
      ASSERT_TRUE(worked) << worked.error().display();
      if (!*worked) break;
      ASSERT_LT(steps, 1000);
    }
  }

  // The rows a search finds, in order.
  std::vector<int64_t> found(const std::string& query) {
    return with_reader(*vault_.shared, [&](sql::Connection& c) {
      std::vector<int64_t> rows;
      auto stmt = c.prepare("SELECT rowid FROM entries_fts WHERE entries_fts MATCH ?1 ORDER BY rowid");
      EXPECT_TRUE(stmt) << stmt.error().display();
      if (!stmt) return rows;
      stmt->bind(1, query);
      while (stmt->step().value_or(false)) rows.push_back(stmt->integer(0).value_or(-1));
      return rows;
    });
  }

  int64_t wal_frames_on_file() {
    std::error_code ec;
    auto bytes = static_cast<int64_t>(std::filesystem::file_size(dir_ / "vault" / "moraine.db-wal", ec));
    return ec ? 0 : bytes / (query_int(vault_.shared->writer, "PRAGMA page_size") + 24);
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
  // The idle period is longer than any gap between two writes of the burst, even
  // on a loaded machine or under a sanitizer: the merger starts only after the last.
  auto merger = IdleFulltextMerger::start(vault_.shared, std::chrono::milliseconds(500));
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

TEST_F(FulltextMerge, MergingKeepsEverySearchResult) {
  // Inserts, edits and deletes, each its own commit, leave segments and delete markers behind.
  const char* words[] = {"moraine ridge", "crevasse", "ridge line", "meltwater", "moraine"};
  for (int i = 0; i < 40; ++i) write_thoughts(1, words[i % 5]);
  for (int i = 0; i < 40; i += 3)
    write_sql("UPDATE entries SET body = 'edited ' || body WHERE id = 't" + std::to_string(i) + "'");
  for (int i = 1; i < 40; i += 7) write_sql("DELETE FROM entries WHERE id = 't" + std::to_string(i) + "'");
  const std::vector<std::string> queries = {"glacier", "moraine", "ridge", "edited", "mo*", "cre*",
                                            "\"ridge line\"", "moraine NOT ridge", "body:meltwater", "t1*"};
  std::vector<std::vector<int64_t>> before;
  before.reserve(queries.size());
  for (const auto& q : queries) before.push_back(found(q));
  int64_t segments_rows = data_rows();
  merge_to_the_end();
  EXPECT_LT(data_rows(), segments_rows);
  for (size_t i = 0; i < queries.size(); ++i) {
    EXPECT_FALSE(before[i].empty()) << queries[i];
    EXPECT_EQ(found(queries[i]), before[i]) << queries[i];
  }
  testing::must_exec(vault_.shared->writer, "INSERT INTO entries_fts(entries_fts, rank) VALUES ('integrity-check', 1)");
}

TEST_F(FulltextMerge, ASettledVaultIsMergedWithoutTakingTheWriter) {
  write_thoughts(12);
  SettledIndexes settled;
  for (int steps = 0; merge_fulltext_step(*vault_.shared, 8, &settled).value_or(false); ++steps) ASSERT_LT(steps, 1000);
  EXPECT_FALSE(settled.empty());
  {
    // With the writer held elsewhere, a step that looked at the writer would never return.
    std::unique_lock held(vault_.shared->writer_mutex);
    auto step = std::async(std::launch::async, [&] { return merge_fulltext_step(*vault_.shared, 8, &settled); });
    bool returned = step.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    held.unlock();  // lets a step that did wait finish before the test ends
    EXPECT_TRUE(returned);
    auto worked = step.get();
    ASSERT_TRUE(worked) << worked.error().display();
    EXPECT_FALSE(*worked);
  }
  // New segments make the index worth a look again.
  write_thoughts(4);
  auto worked = merge_fulltext_step(*vault_.shared, 8, &settled);
  ASSERT_TRUE(worked) << worked.error().display();
  EXPECT_TRUE(*worked);
}

TEST_F(FulltextMerge, AWriteDuringIdleMergingIsNeverLost) {
  write_thoughts(60);
  auto merger = IdleFulltextMerger::start(vault_.shared, std::chrono::milliseconds(1));
  // Writes with pauses longer than the idle period, so the merger's steps run between and beside them.
  for (int i = 0; i < 120; ++i) {
    write_thoughts(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  merger.reset();
  EXPECT_EQ(query_int(vault_.shared->writer, "SELECT COUNT(*) FROM entries"), 180);
  EXPECT_EQ(found("glacier").size(), 180u);
  testing::must_exec(vault_.shared->writer, "INSERT INTO entries_fts(entries_fts, rank) VALUES ('integrity-check', 1)");
}

TEST_F(FulltextMerge, AnIdlePeriodCheckpointsOnlyAGrownWal) {
  // An idle period that never ends by itself: the test runs it.
  auto merger = IdleFulltextMerger::start(vault_.shared, std::chrono::hours(1));
  write_thoughts(2);
  ASSERT_TRUE(merger->upkeep_now());
  EXPECT_EQ(merger->checkpoints(), 0);
  while (wal_frames_on_file() < kIdleCheckpointFrames + 20) write_thoughts(1);
  ASSERT_TRUE(merger->upkeep_now());
  ASSERT_EQ(merger->checkpoints(), 1);
  EXPECT_GE(merger->last_checkpoint().log_frames, kIdleCheckpointFrames);
  EXPECT_EQ(merger->last_checkpoint().checkpointed, merger->last_checkpoint().log_frames);
  // Once done, the next idle period has nothing to checkpoint.
  ASSERT_TRUE(merger->upkeep_now());
  EXPECT_EQ(merger->checkpoints(), 1);
}

TEST_F(FulltextMerge, TheWalStaysNearItsCheckpointSizeWithAndWithoutTheMerger) {
  auto merger = IdleFulltextMerger::start(vault_.shared, std::chrono::hours(1));
  for (bool running : {true, false}) {
    if (!running) merger.reset();  // gives the writer SQLite's own checkpointing back
    testing::must_exec(vault_.shared->writer, "PRAGMA wal_checkpoint(TRUNCATE)");
    int64_t start = next_;
    // Over twice the checkpoint size written in bursts that never pause.
    while (next_ - start < 40 || wal_frames_on_file() < kCheckpointFrames) write_thoughts(1);
    write_thoughts(static_cast<int>(next_ - start));
    EXPECT_LT(wal_frames_on_file(), kCheckpointFrames + 100) << (running ? "with" : "without") << " the merger";
  }
}

TEST_F(FulltextMerge, AStepOnAClosingVaultIsRefused) {
  write_thoughts(6);
  close_vault(*vault_.shared);
  EXPECT_FALSE(merge_fulltext_step(*vault_.shared));
}

}  // namespace
}  // namespace mor
