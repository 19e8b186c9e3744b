// A write whose sync to the disk fails, through the command table: the command
// answers the failure, nothing it wrote is taken as stored (not even by a
// crash right after), what was answered before is on the disk, and the next
// write goes through.
#include <gtest/gtest.h>

#include "app/commands/command_table_test.h"
#include "core/testing/faulty_vfs.h"

namespace mor::app {
namespace {

namespace fs = std::filesystem;

class SyncFailure : public CommandTableTest {
 protected:
  void SetUp() override {
    vfs_ = std::make_unique<mor::testing::FaultyVfs>();
    CommandTableTest::SetUp();
    context_ = Json::parse(ok("context_create", R"({"input": {"title": "Plan"}})"))["id"];
  }
  void TearDown() override {
    // Every connection goes before the file system under it.
    states_->manage(nullptr);
    vault_ = Vault{};
    vfs_.reset();
  }

  CommandReply add(const std::string& body) {
    const Json args = {{"input", {{"context_id", context_}, {"kind", "thought"}, {"body", body}}}};
    return call("entry_add", args.dump().c_str());
  }
  std::string bodies(sql::Connection& conn) {
    return mor::testing::query_text(conn, "SELECT coalesce(group_concat(body, ' '), '') FROM "
                                          "(SELECT body FROM entries ORDER BY rid)");
  }
  // The thoughts a crash now would leave: the vault's files without what was written since their last good sync.
  std::string bodies_after_a_crash() {
    const fs::path db = dir_ / "vault" / "moraine.db", crash = dir_ / "crash";
    fs::remove_all(crash);
    fs::create_directories(crash);
    vfs_->copy_synced(db, crash / "moraine.db");
    vfs_->copy_synced(db.string() + "-wal", crash / "moraine.db-wal");
    auto conn = sql::Connection::open(crash / "moraine.db", SQLITE_OPEN_READWRITE);
    EXPECT_TRUE(conn) << conn.error().display();
    if (!conn) return "";
    EXPECT_EQ(mor::testing::query_text(*conn, "PRAGMA integrity_check"), "ok");
    return bodies(*conn);
  }
  int64_t change_seq() { return Json::parse(ok("change_seq", "{}")).get<int64_t>(); }

  std::unique_ptr<mor::testing::FaultyVfs> vfs_;
  std::string context_;
};

TEST_F(SyncFailure, TheFailedWriteIsAnsweredAsSuchAndTheNextOneIsStored) {
  const int64_t first = change_seq();
  ASSERT_TRUE(add("kept").ok);
  EXPECT_EQ(bodies_after_a_crash(), "kept") << "an answered write is on the disk";
  const int64_t seq = change_seq();
  const int64_t per_write = seq - first;

  vfs_->fail_syncs(true);
  CommandReply lost = add("lost");
  vfs_->fail_syncs(false);
  ASSERT_FALSE(lost.ok);
  EXPECT_EQ(dump(lost), R"({"code":"database","message":"database error: disk I/O error"})");
  EXPECT_GE(vfs_->failed_syncs(), 1);
  EXPECT_EQ(bodies(vault_.shared->writer), "kept");
  EXPECT_EQ(change_seq(), seq) << "no change was recorded for it";
  EXPECT_EQ(bodies_after_a_crash(), "kept");

  ASSERT_TRUE(add("next").ok) << "the vault writes again";
  EXPECT_EQ(bodies(vault_.shared->writer), "kept next");
  EXPECT_EQ(change_seq(), seq + per_write) << "its changes follow on, none lost or doubled";
  EXPECT_EQ(bodies_after_a_crash(), "kept next");
  EXPECT_EQ(Json::parse(ok("entry_list", (R"({"context_id": ")" + context_ + R"("})").c_str())).size(), 2u);
}

}  // namespace
}  // namespace mor::app
