// Captures written straight into a fresh vault, and the readings the capture
// tests compare: the Inbox as an indented outline, a capture's columns.
#pragma once

#include <string>
#include <string_view>

#include "core/services/captures/task_tree.h"
#include "core/testing/vault_test.h"

namespace mor::testing {

class CaptureTest : public VaultTest {
 protected:
  // One capture row; state, parent and done as given, created at `position` for a stable time order.
  void task(std::string_view id, double position, std::string_view parent = "", std::string_view state = "inbox",
            bool done = false) {
    must_exec(db(), "INSERT INTO captures(id, raw_text, created_at, updated_at, position, parent_id, triage_state, "
                    "done_at) VALUES ('" + std::string(id) + "', 'text of " + std::string(id) + "', 1, 1, " +
                        std::to_string(position) + ", " + (parent.empty() ? "NULL" : "'" + std::string(parent) + "'") +
                        ", '" + std::string(state) + "', " + (done ? "5" : "NULL") + ")");
  }

  // A top-level Inbox capture of the given words.
  void captured(std::string_view id, double position, std::string_view words) {
    auto stmt = db().prepare("INSERT INTO captures(id, raw_text, created_at, updated_at, position) VALUES (?1, ?2, 1, 1, ?3)");
    ASSERT_TRUE(stmt) << stmt.error().display();
    stmt->bind(1, id).bind(2, words).bind(3, position);
    ASSERT_TRUE(stmt->run());
  }

  // The tree of one state as "A[A1 A2] B": children in brackets after their parent.
  std::string outline(TriageState state = TriageState::Inbox) {
    auto tree = capture_task_tree(db(), state);
    EXPECT_TRUE(tree) << tree.error().display();
    if (!tree) return "";
    return outline_of(*tree, std::nullopt);
  }

  std::string column(std::string_view id, std::string_view expr) {
    return text("SELECT CAST((" + std::string(expr) + ") AS TEXT) FROM captures WHERE id = '" + std::string(id) + "'");
  }
  int64_t change_rows() { return count("SELECT count(*) FROM change_log"); }

 private:
  std::string outline_of(const TaskTree& tree, const std::optional<std::string>& parent) {
    std::string out;
    for (const std::string& id : children_of(tree, parent)) {
      if (!out.empty()) out += " ";
      out += id;
      if (!children_of(tree, id).empty()) out += "[" + outline_of(tree, id) + "]";
    }
    return out;
  }
};

}  // namespace mor::testing
