/*
 * Exercises the write path against a real vault in a temporary folder: snapshots, rollback,
 * announcements, closing and locking. The fixture's sink keeps each announced batch, so a test can
 * compare what the database holds with what was announced.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include "core/changes/change_feed.h"
#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"
#include "core/vault/recorders.h"
#include "core/vault/write_tx.h"

namespace mor {
namespace {

using testing::query_int;

// Each test gets a fresh vault with no contexts and an empty change log, which is why the tests
// can expect exact counts and sequence numbers starting at 1.
class WritePath : public ::testing::Test {
 protected:
  void SetUp() override {
    auto v = open_vault(dir_ / "vault", "dev-w");
    ASSERT_TRUE(v) << v.error().display();
    vault_ = std::move(*v);
    set_change_sink(*vault_.shared, [this](const ChangeBatch& b) {
      // The lock is shared with batches(), which returns a copy, so a test never looks at the
      // vector while a callback is adding to it.
      std::lock_guard lock(mu_);
      batches_.push_back(b);
    });
  }

  // Inserts a context and records it as a put at revision 1, so the write has both a row and a
  // change to announce. It works inside the caller's transaction and commits nothing itself.
  Status add_context(WriteTx& tx, const std::string& id) {
    MOR_ASSIGN(auto stmt, tx.conn.cached("INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) "
                                         "VALUES (?1, 'T', ?2, ?2, ?2)"));
    stmt.bind(1, id).bind(2, tx.now);
    MOR_TRY(stmt.run());
    return record_change(tx, "context", id, "put", 1);
  }
  int64_t count(std::string_view sql) {
    return with_reader(*vault_.shared, [&](sql::Connection& c) { return query_int(c, sql); });
  }
  std::vector<ChangeBatch> batches() {
    std::lock_guard lock(mu_);
    return batches_;
  }

  // Declared before the vault, so the folder outlives the handle that has files open in it.
  testing::TempDir dir_;
  Vault vault_;
  std::mutex mu_;
  std::vector<ChangeBatch> batches_;
};

// The inner write can run because it needs only the writer's mutex, while the outer read holds the
// reader's. The first SELECT fixes the snapshot, so both counts are 1 although a second context
// has been committed by then.
TEST_F(WritePath, AReadOfSeveralStatementsSeesOneSnapshot) {
  ASSERT_TRUE(write_tx(vault_, [&](WriteTx& tx) { return add_context(tx, "before"); }));
  auto seen = with_reader(*vault_.shared, [&](sql::Connection& c) -> Result<std::pair<int64_t, int64_t>> {
    MOR_ASSIGN(int64_t first, c.query_int("SELECT COUNT(*) FROM contexts"));
    // A write commits between the read's two statements.
    MOR_TRY(write_tx(vault_, [&](WriteTx& tx) { return add_context(tx, "between"); }));
    MOR_ASSIGN(int64_t second, c.query_int("SELECT COUNT(*) FROM contexts"));
    return std::pair{first, second};
  });
  ASSERT_TRUE(seen) << seen.error().display();
  EXPECT_EQ(seen->first, seen->second);
  EXPECT_EQ(count("SELECT COUNT(*) FROM contexts"), seen->first + 1);  // the next read sees the write
}

// set_app_meta never calls record_change, so finish_write commits without building a batch.
TEST_F(WritePath, AWriteWithoutChangesAnnouncesNothing) {
  ASSERT_TRUE(set_app_meta(vault_, "k", "v"));
  EXPECT_TRUE(batches().empty());
}

// The body fails after its context and change-log rows are already inserted, so zero counts in
// both tables show that the rollback undid them together.
TEST_F(WritePath, AFailedBodyLeavesNoRowAndAnnouncesNothing) {
  auto r = write_tx(vault_, [&](WriteTx& tx) -> Status {
    MOR_TRY(add_context(tx, "c1"));
    return fail(CoreError::invalid("stop here"));
  });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "stop here");
  EXPECT_EQ(count("SELECT COUNT(*) FROM contexts"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM change_log"), 0);
  EXPECT_TRUE(batches().empty());
  // The writer is free again.
  EXPECT_TRUE(write_tx(vault_, [&](WriteTx& tx) { return add_context(tx, "c2"); }));
}

// Two changes to one context, at revisions 1 and 2, take sequence numbers 1 and 2 but reach the
// sink as a single Created event. The range still covers both log rows.
TEST_F(WritePath, TheBatchCarriesTheSeqRangeAndTheClockOverride) {
  // Set before the write, since begin_write reads the override once and the whole transaction
  // keeps that time.
  vault_.shared->clock_override = 1741082400000;
  int64_t seen_now = 0;
  ASSERT_TRUE(write_tx(vault_, [&](WriteTx& tx) -> Status {
    seen_now = tx.now;
    MOR_TRY(add_context(tx, "c1"));
    MOR_TRY(record_change(tx, "context", "c1", "put", 2));
    EXPECT_EQ(tx.changes[0].created, true);
    EXPECT_EQ(tx.changes[1].created, false);
    TextMap data{{"title", "T"}};
    MOR_TRY(record_revision(tx.conn, tx.now, tx.device_id, tx.actor, {"context", "c1", 2, &data}));
    return {};
  }));
  EXPECT_EQ(seen_now, 1741082400000);
  EXPECT_EQ(count("SELECT COUNT(*) FROM change_log WHERE at = 1741082400000"), 2);
  EXPECT_EQ(count("SELECT created_at FROM revisions"), 1741082400000);
  auto got = batches();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first_seq, 1);
  EXPECT_EQ(got[0].seq, 2);
  ASSERT_EQ(got[0].events.size(), 1u);
  EXPECT_EQ(got[0].events[0].op, ChangeOp::Created);
}

// Revision 1 alone does not make a record created; the operation must also be a put. The records
// are checked inside the body because they live in the WriteTx, which is gone once write_tx
// returns.
TEST_F(WritePath, DeletionMarksTheRecord) {
  ASSERT_TRUE(write_tx(vault_, [&](WriteTx& tx) -> Status {
    MOR_TRY(record_change(tx, "entry", "e", "delete", 1));
    EXPECT_TRUE(tx.changes.back().deleted);
    EXPECT_FALSE(tx.changes.back().created);
    return {};
  }));
}

TEST_F(WritePath, AClosedVaultRefusesWritesButStillReads) {
  ASSERT_TRUE(write_tx(vault_, [&](WriteTx& tx) { return add_context(tx, "c1"); }));
  close_vault(*vault_.shared);
  // Shows that the refusal comes before the body is called, not from a failure within it.
  bool ran = false;
  auto r = write_tx(vault_, [&](WriteTx&) -> Status {
    ran = true;
    return {};
  });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "invalid input: Moraine is closing and is not saving anything new");
  EXPECT_FALSE(ran);
  // with_reader does not look at the closing flag, so the earlier context can still be counted.
  EXPECT_EQ(count("SELECT COUNT(*) FROM contexts"), 1);
}

TEST_F(WritePath, AListenerThatWritesDoesNotDeadlock) {
  std::atomic<int> calls = 0;
  add_change_listener(*vault_.shared, [&](const ChangeBatch& b) {
    // The nested write announces too and calls this listener again. The first call sees 0 and
    // writes, the second sees 1 and returns, which ends the recursion with two calls and two
    // contexts.
    if (calls++ > 0) return;
    // Writing from inside the announcement: the writer lock is already released.
    auto again = write_tx(vault_, [&](WriteTx& tx) { return add_context(tx, "from-listener"); });
    EXPECT_TRUE(again);
    EXPECT_EQ(b.events.size(), 1u);
  });
  ASSERT_TRUE(write_tx(vault_, [&](WriteTx& tx) { return add_context(tx, "c1"); }));
  EXPECT_EQ(calls.load(), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM contexts"), 2);
  EXPECT_EQ(batches().size(), 2u);  // the sink runs before the listeners, once per write
}

// A null sink must not stop the announcement from reaching the listeners.
TEST_F(WritePath, ListenersRunWithoutASink) {
  set_change_sink(*vault_.shared, nullptr);
  int calls = 0;
  add_change_listener(*vault_.shared, [&](const ChangeBatch&) { ++calls; });
  ASSERT_TRUE(write_tx(vault_, [&](WriteTx& tx) { return add_context(tx, "c1"); }));
  EXPECT_EQ(calls, 1);
}

// Two flags under one mutex fix the order: the thread sets `writing` once its row is inserted,
// then stays inside the open transaction until the test sets `release`. The reads in between
// therefore always meet an uncommitted write.
TEST_F(WritePath, AReaderIsNotBlockedByALongWrite) {
  std::mutex m;
  std::condition_variable cv;
  bool writing = false, release = false;
  std::thread writer([&] {
    (void)write_tx(vault_, [&](WriteTx& tx) -> Status {
      MOR_TRY(add_context(tx, "slow"));
      std::unique_lock lock(m);
      writing = true;
      cv.notify_all();
      cv.wait(lock, [&] { return release; });
      return {};
    });
  });
  {
    std::unique_lock lock(m);
    // The predicate also covers a notification sent before this wait began.
    cv.wait(lock, [&] { return writing; });
  }
  // The write holds the writer; the reader answers with what was committed before it.
  EXPECT_EQ(count("SELECT COUNT(*) FROM contexts"), 0);
  // The change-log row is uncommitted as well, so the sequence is still 0.
  auto seq = change_seq(*vault_.shared);
  ASSERT_TRUE(seq);
  EXPECT_EQ(*seq, 0);
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  // write_tx returns only after its commit, so once the thread has been joined the next count must
  // include the row.
  writer.join();
  EXPECT_EQ(count("SELECT COUNT(*) FROM contexts"), 1);
}

}  // namespace
}  // namespace mor
