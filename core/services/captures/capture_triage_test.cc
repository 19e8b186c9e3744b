#include <gtest/gtest.h>

#include "core/services/captures/capture_fixture.h"
#include "core/services/captures/capture_operations.h"
#include "core/services/trash/trash.h"

namespace mor {
namespace {

using testing::must_exec;

// The Inbox: A[A1 A2] B, with B's old subtask B1 in the Archive, and F filed.
class ArchivingTasks : public testing::CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    task("A", 1);
    task("A1", 2, "A", "inbox", true);
    task("A2", 3, "A");
    task("B", 4);
    task("B1", 5, "B", "dismissed");
    task("F", 6, "", "filed");
    must_exec(db(), "UPDATE captures SET priority = 1, in_progress = 1 WHERE id = 'A2'");
  }
  std::string where(std::string_view id) {
    return column(id, "triage_state || ' ' || coalesce(triaged_at, '-') || ' ' || coalesce(deleted_at, '-')");
  }
};

TEST_F(ArchivingTasks, ATaskGoesAwayAndComesBackWithItsSubtasksAndPlace) {
  auto away = dismiss_captures(vault_, {"A"});
  ASSERT_TRUE(away) << away.error().display();
  EXPECT_EQ(*away, 3);
  for (std::string_view id : {"A", "A1", "A2"}) EXPECT_EQ(where(id), "dismissed 50000 -") << id;
  EXPECT_EQ(outline(), "B");
  EXPECT_EQ(outline(TriageState::Dismissed), "A[A1 A2] B1");

  // Already archived: nothing to do.
  auto again = dismiss_captures(vault_, {"A", "A2"});
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, 0);
  EXPECT_EQ(change_rows(), 3);

  // A subtask restored alone shows at the top until its parent comes back.
  vault_.shared->clock_override = kNow + 10;
  ASSERT_EQ(*restore_captures(vault_, {"A2"}), 1);
  EXPECT_EQ(outline(), "A2 B");
  ASSERT_EQ(*restore_captures(vault_, {"A"}), 2);
  EXPECT_EQ(outline(), "A[A1 A2] B");
  EXPECT_EQ(column("A2", "coalesce(triaged_at, '-') || ' ' || priority || in_progress || ' ' || parent_id || ' ' || "
                         "printf('%g', position)"),
            "- 11 A 3");
  EXPECT_EQ(column("A1", "done_at"), "5");
}

TEST_F(ArchivingTasks, AFiledCaptureInTheRequestChangesNothing) {
  for (auto op : {dismiss_captures, restore_captures}) {
    auto refused = op(vault_, {"A", "F"});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "this capture is already filed");
  }
  auto missing = dismiss_captures(vault_, {"A", "nobody"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "capture nobody");
  EXPECT_EQ(outline(), "A[A1 A2] B");
  EXPECT_EQ(change_rows(), 0);
  EXPECT_EQ(*dismiss_captures(vault_, {}), 0);
}

TEST_F(ArchivingTasks, DeletingTakesEachStatesSubtasksAtOneTimeAndTheTrashBringsThemBack) {
  must_exec(db(), "UPDATE captures SET parent_id = 'B1' WHERE id = 'F'");  // a filed task beneath B1
  auto deleted = delete_captures(vault_, {"B1", "A", "F"});
  ASSERT_TRUE(deleted) << deleted.error().display();
  // B1 (archived) alone, A with both Inbox subtasks, and F of its own state.
  EXPECT_EQ(*deleted, 5);
  for (std::string_view id : {"A", "A1", "A2", "B1", "F"}) EXPECT_EQ(column(id, "deleted_at"), "50000") << id;
  EXPECT_EQ(where("B"), "inbox - -");
  EXPECT_EQ(text("SELECT group_concat(entity_id || ' ' || op || ' ' || rev, ', ') FROM "
                 "(SELECT * FROM change_log ORDER BY seq)"),
            "B1 delete 2, A delete 2, A1 delete 2, A2 delete 2, F delete 2");
  auto twice = delete_captures(vault_, {"A"});
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().kind(), ErrorKind::NotFound);

  ASSERT_TRUE(trash_restore(vault_, EntityType::Capture, "A"));
  EXPECT_EQ(outline(), "A[A1 A2] B");
  EXPECT_EQ(column("B1", "deleted_at"), "50000");  // deleted with A's request, but not beneath A
}

}  // namespace
}  // namespace mor
