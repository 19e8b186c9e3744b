#include <gtest/gtest.h>

#include <functional>

#include "core/services/captures/capture_fixture.h"
#include "core/services/captures/capture_operations.h"

namespace mor {
namespace {

using testing::must_exec;

// The Inbox: A[A1 A2] B[B1] C, with P in the Archive (beneath C) and T shown
// at the top level beneath P's place, and D deleted.
class MovingTasks : public testing::CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    seed();
  }
  // A vault of its own in a new folder, seeded the same way.
  void fresh() {
    auto v = open_vault(dir_ / ("case-" + std::to_string(++cases_)), "dev");
    ASSERT_TRUE(v) << v.error().display();
    vault_ = std::move(*v);
    vault_.shared->clock_override = kNow;
    batches_.clear();
    set_change_sink(*vault_.shared, [this](const ChangeBatch& b) { batches_.push_back(b); });
    seed();
  }
  void seed() {
    task("A", 1);
    task("A1", 2, "A");
    task("A2", 3, "A");
    task("B", 4);
    task("B1", 5, "B");
    task("C", 6);
    task("P", 7, "C", "dismissed");
    task("T", 8, "P");
    task("D", 9);
    must_exec(db(), "UPDATE captures SET deleted_at = 3 WHERE id = 'D'");
  }
  int cases_ = 0;
  CaptureMove mv(std::vector<std::string> ids, std::optional<std::string> target, MovePlace place) {
    return CaptureMove{std::move(ids), std::move(target), place};
  }
};

TEST_F(MovingTasks, MovesReorderAndNestWithTheirSubtasks) {
  using enum MovePlace;
  struct Case {
    std::string name;
    CaptureMove move;
    int64_t moved;
    std::string inbox;  // the Inbox afterwards, T included
    int64_t change_rows;
  };
  const Case cases[] = {
      {"no ids", mv({}, std::nullopt, Inside), 0, "A[A1 A2] B[B1] C T", 0},
      {"a task with its own subtask", mv({"A1", "A"}, "C", After), 1, "B[B1] C A[A1 A2] T", 1},
      {"before its own next sibling", mv({"A1"}, "A2", Before), 0, "A[A1 A2] B[B1] C T", 0},
      {"after its own previous sibling", mv({"A2"}, "A1", After), 0, "A[A1 A2] B[B1] C T", 0},
      {"inside appends", mv({"B"}, "A", Inside), 1, "A[A1 A2 B[B1]] C T", 1},
      {"inside no target appends at the top", mv({"A1"}, std::nullopt, Inside), 1, "A[A2] B[B1] C T A1", 1},
      {"next to a top-level task", mv({"B1"}, "A", Before), 1, "B1 A[A1 A2] B C T", 1},
      {"two parents end consecutive", mv({"B1", "A1"}, "C", After), 2, "A[A2] B C A1 B1 T", 2},
      {"shown at the top only", mv({"T"}, std::nullopt, Inside), 1, "A[A1 A2] B[B1] C T", 1},
  };
  for (const auto& c : cases) {
    fresh();
    auto moved = move_captures(vault_, c.move);
    ASSERT_TRUE(moved) << c.name << ": " << moved.error().display();
    EXPECT_EQ(*moved, c.moved) << c.name;
    EXPECT_EQ(outline(), c.inbox) << c.name;
    EXPECT_EQ(change_rows(), c.change_rows) << c.name;
  }
}

TEST_F(MovingTasks, PositionsSplitTheGapOrStepAwayFromTheEnds) {
  // Two tasks from different parents after C, so before T (8): the gap just below T in the whole
  // ordering space, which the archived P (7) bounds, in equal thirds.
  ASSERT_TRUE(move_captures(vault_, mv({"B1", "A1"}, "C", MovePlace::After)));
  EXPECT_EQ(column("A1", "printf('%.4f', position)"), "7.3333");
  EXPECT_EQ(column("B1", "printf('%.4f', position)"), "7.6667");
  EXPECT_EQ(column("A1", "coalesce(parent_id, '-') || ' rev ' || rev || ' ' || updated_at"), "- rev 2 50000");

  // Before the lowest position of the vault: one step below it.
  ASSERT_TRUE(move_captures(vault_, mv({"C"}, "A", MovePlace::Before)));
  EXPECT_EQ(column("C", "printf('%g', position)"), "0");
  // The subtasks of a moved task keep their own positions.
  EXPECT_EQ(column("P", "printf('%g', position) || ' ' || parent_id"), "7 C");

  // T kept its stored parent while P was away; moved to the end of the top level it loses it,
  // placed between the last task there (B1) and the next position of any capture (the deleted D).
  ASSERT_TRUE(move_captures(vault_, mv({"T"}, std::nullopt, MovePlace::Inside)));
  EXPECT_EQ(column("T", "coalesce(parent_id, 'none') || ' ' || printf('%.4f', position)"), "none 8.3333");
}

TEST_F(MovingTasks, ANarrowGapRenumbersTheWholeVaultOnce) {
  must_exec(db(), "UPDATE captures SET position = 1.0000001 WHERE id = 'A1'");
  must_exec(db(), "UPDATE captures SET position = 1.0000002 WHERE id = 'A2'");
  must_exec(db(), "UPDATE captures SET position = 7.5 WHERE id = 'P'");
  must_exec(db(), "UPDATE captures SET position = 20 WHERE id = 'D'");
  // A2 before A1: the gap between A (1) and A1 is too narrow for one more task.
  auto moved = move_captures(vault_, mv({"A2"}, "A1", MovePlace::Before));
  ASSERT_TRUE(moved) << moved.error().display();
  EXPECT_EQ(*moved, 1);
  EXPECT_EQ(outline(), "A[A2 A1] B[B1] C T");
  // Every row whose position differed from its row number, archived and deleted ones too, was renumbered.
  EXPECT_EQ(text("SELECT group_concat(id || '=' || position, ' ') FROM (SELECT * FROM captures ORDER BY rid)"),
            "A=1.0 A1=2.0 A2=1.5 B=4.0 B1=5.0 C=6.0 P=7.0 T=8.0 D=9.0");
  EXPECT_EQ(text("SELECT group_concat(entity_id || ' ' || rev, ', ') FROM (SELECT * FROM change_log ORDER BY seq)"),
            "A1 2, A2 2, P 2, D 2, A2 3");
  EXPECT_EQ(batches_.size(), 1u);
}

TEST_F(MovingTasks, RefusalsMoveNothing) {
  must_exec(db(), "INSERT INTO captures(id, raw_text, created_at, updated_at, triage_state) VALUES "
                  "('F', 'filed', 1, 1, 'filed')");
  struct Case {
    CaptureMove move;
    ErrorKind kind;
    std::string text;
  };
  const Case cases[] = {
      {mv({"A", "P"}, "C", MovePlace::After), ErrorKind::Invalid, "only a task in the Inbox can be moved"},
      {mv({"A", "D"}, "C", MovePlace::After), ErrorKind::NotFound, "capture D"},
      {mv({"A"}, std::nullopt, MovePlace::Before), ErrorKind::Invalid, "say which task to move next to"},
      {mv({"A"}, "P", MovePlace::After), ErrorKind::NotFound,
       "the task you are moving next to is no longer in the Inbox"},
      {mv({"A"}, "A2", MovePlace::Before), ErrorKind::Invalid,
       "a task cannot be moved beneath itself or next to one of its own subtasks"},
      {mv({"B"}, "B", MovePlace::Inside), ErrorKind::Invalid,
       "a task cannot be moved beneath itself or next to one of its own subtasks"},
      // T sits beneath P in the Archive, and P beneath C.
      {mv({"C"}, "T", MovePlace::Inside), ErrorKind::Invalid,
       "that place is beneath the task you are moving (part of it may be in the Archive)"},
  };
  for (const auto& c : cases) {
    auto refused = move_captures(vault_, c.move);
    ASSERT_FALSE(refused) << c.text;
    EXPECT_EQ(refused.error().kind(), c.kind) << c.text;
    EXPECT_EQ(refused.error().text(), c.text);
  }
  EXPECT_EQ(outline(), "A[A1 A2] B[B1] C T");
  EXPECT_EQ(change_rows(), 0);
  EXPECT_TRUE(batches_.empty());
}

TEST_F(MovingTasks, TheTreeWalksInDisplayOrder) {
  auto tree = capture_task_tree(db(), TriageState::Inbox);
  ASSERT_TRUE(tree) << tree.error().display();
  using V = std::vector<std::string>;
  EXPECT_EQ(walk_tree(*tree), (V{"A", "A1", "A2", "B", "B1", "C", "T"}));
  EXPECT_EQ(with_subtasks(*tree, {"B", "A", "nobody"}), (V{"A", "A1", "A2", "B", "B1"}));
  EXPECT_EQ(top_selected(*tree, {"B1", "A1", "A", "T"}), (V{"A", "B1", "T"}));
  EXPECT_EQ(parent_of(*tree, "A1"), "A");
  EXPECT_FALSE(parent_of(*tree, "T"));  // its parent is in the Archive

  // The Archive's own tree takes only what is archived.
  auto archive = capture_task_tree(db(), TriageState::Dismissed);
  ASSERT_TRUE(archive);
  EXPECT_EQ(with_subtasks(*archive, {"P"}), (V{"P"}));

  // A stored loop of parents is left out of the walk and of the top selection, and ends.
  must_exec(db(), "UPDATE captures SET parent_id = 'B1' WHERE id = 'B'");
  auto looped = capture_task_tree(db(), TriageState::Inbox);
  ASSERT_TRUE(looped);
  EXPECT_EQ(walk_tree(*looped), (V{"A", "A1", "A2", "C", "T"}));
  EXPECT_TRUE(top_selected(*looped, {"B"}).empty());
}

}  // namespace
}  // namespace mor
