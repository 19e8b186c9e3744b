// Shared setup of the thought tests: three contexts (live, a second live one,
// archived) and readers of what a write left behind.
#pragma once

#include <string>

#include "core/changes/change_batch.h"
#include "core/testing/vault_test.h"

namespace mor::testing {

class ThoughtTest : public VaultTest {
 protected:
  void SetUp() override {
    VaultTest::SetUp();
    must_exec(db(), R"(
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, rev) VALUES
        ('c1', 'Plan', 10, 10, 10, 3), ('c2', 'Other', 10, 10, 10, 1);
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, archived_at)
        VALUES ('c-old', 'Shelved', 10, 10, 10, 20);
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, deleted_at)
        VALUES ('c-gone', 'Gone', 10, 10, 10, 20);
    )");
  }

  // The change log in order, one "entity op rev" per row.
  std::string trail() {
    return text("SELECT coalesce(group_concat(entity_type || ' ' || op || ' ' || rev, ', '), '') "
                "FROM (SELECT * FROM change_log ORDER BY seq)");
  }
  // Every row a write could leave: thoughts, links, highlights, revisions, change-log rows.
  int64_t stored_rows() {
    return count("SELECT (SELECT count(*) FROM entries) + (SELECT count(*) FROM links) + "
                 "(SELECT count(*) FROM highlights) + (SELECT count(*) FROM revisions) + "
                 "(SELECT count(*) FROM change_log)");
  }
  // What the announcements said, one "entity op" per event, batches apart by "; ".
  std::string announced() {
    constexpr std::string_view kOps[] = {"created", "updated", "deleted"};
    std::string out;
    for (const ChangeBatch& batch : batches_) {
      if (!out.empty()) out += "; ";
      for (size_t i = 0; i < batch.events.size(); ++i) {
        const ChangeEvent& e = batch.events[i];
        out += (i ? ", " : "") + std::string(change_entity_word(e.entity)) + " " +
               std::string(kOps[static_cast<int>(e.op)]);
      }
    }
    return out;
  }
  // Takes the count of stored rows that expect_nothing_written compares with.
  void remember_rows() { before_ = stored_rows(); }
  // No row, change row, revision or announcement since remember_rows, and no
  // thought or the first context stamped with the write's time.
  void expect_nothing_written() {
    EXPECT_EQ(stored_rows(), before_);
    EXPECT_EQ(count("SELECT count(*) FROM entries WHERE updated_at = " + std::to_string(kNow)), 0);
    EXPECT_EQ(count("SELECT updated_at FROM contexts WHERE id = 'c1'"), 10);
    EXPECT_TRUE(batches_.empty());
  }
  std::string entry_row(std::string_view id, std::string_view columns) {
    return text("SELECT " + std::string(columns) + " FROM entries WHERE id = '" + std::string(id) + "'");
  }

  int64_t before_ = 0;
};

}  // namespace mor::testing
