// The fixture of the notebook tests: a vault with a few contexts and thoughts
// in every state a notebook meets, and short reads of what was written.
#pragma once

#include <string>

#include "core/services/notebooks/notebook_operations.h"
#include "core/testing/vault_test.h"

namespace mor::testing {

class NotebookTest : public VaultTest {
 protected:
  void SetUp() override {
    VaultTest::SetUp();
    must_exec(db(), R"(
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c1', 'Plan', 1, 1, 1);
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, archived_at)
        VALUES ('c-old', 'Shelved', 1, 1, 1, 2);
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, deleted_at)
        VALUES ('c-gone', 'Dropped', 1, 1, 1, 3);
      INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES
        ('e1', 'c1', 'question', '## **Why** does it `drift`?' || char(10) || 'More text', 10, 10),
        ('e2', 'c1', 'fact', 'Second thought', 20, 20),
        ('e-old', 'c-old', 'decision', 'Shelved decision', 30, 30),
        ('e-orphan', 'c-gone', 'fact', 'In a deleted context', 40, 40);
      INSERT INTO entries(id, context_id, kind, body, created_at, updated_at, deleted_at)
        VALUES ('e-del', 'c1', 'fact', 'Deleted thought', 5, 5, 6);
    )");
  }

  // The change-log rows in order, as "entity op rev" joined by ", ".
  std::string change_log() {
    return text("SELECT coalesce(group_concat(entity_type || ' ' || op || ' ' || rev, ', '), '') "
                "FROM (SELECT * FROM change_log ORDER BY seq)");
  }
  int64_t written_rows() {
    return count("SELECT (SELECT count(*) FROM explorations) + (SELECT count(*) FROM exploration_notes) + "
                 "(SELECT count(*) FROM exploration_note_revisions) + "
                 "(SELECT count(*) FROM exploration_thought_links) + (SELECT count(*) FROM change_log)");
  }
  std::string blank_notebook() {
    auto id = create_notebook(vault_, std::nullopt);
    EXPECT_TRUE(id) << id.error().display();
    return id.value_or("");
  }
  std::string first_note_of(const std::string& notebook_id) {
    return text("SELECT id FROM exploration_notes WHERE exploration_id = '" + notebook_id + "' ORDER BY rid LIMIT 1");
  }
  void at(int64_t ms) { vault_.shared->clock_override = ms; }
};

// The display text of a failed result, or "succeeded".
template <class T>
std::string refusal(const Result<T>& r) {
  return r ? "succeeded" : r.error().display();
}

}  // namespace mor::testing
