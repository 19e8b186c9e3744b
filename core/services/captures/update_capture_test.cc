/*
 * Checks update_capture on captures in different states: which changes of star and step are
 * accepted, what the row then holds, and that refused or empty changes leave no trace. SetUp gives
 * its main rows rev 3 and updated_at 1, so a write shows up as rev 4 and the test clock's 50000.
 * The progress helper packs the affected columns into one string, which lets a test compare a
 * whole row at once.
 */
#include <gtest/gtest.h>

#include "core/services/thoughts/thought_operations.h"
#include "core/testing/vault_test.h"

namespace mor {
namespace {

using testing::must_exec;

class UpdatingCaptures : public testing::VaultTest {
 protected:
  void SetUp() override {
    VaultTest::SetUp();
    must_exec(db(), R"(
      INSERT INTO captures(id, raw_text, created_at, updated_at, rev, priority, in_progress, done_at, triage_state) VALUES
        ('fresh', 'call the bank', 1, 1, 3, 0, 0, NULL, 'inbox'),
        ('busy', 'tax paperwork', 1, 1, 3, 0, 1, NULL, 'inbox'),
        ('done', 'receipts', 1, 1, 3, 0, 0, 7, 'inbox'),
        ('away', 'put away', 1, 1, 3, 0, 0, NULL, 'dismissed'),
        ('filed', 'filed long ago', 1, 1, 3, 1, 0, 7, 'filed');
      INSERT INTO captures(id, raw_text, created_at, updated_at, deleted_at) VALUES ('binned', 'deleted', 1, 1, 2);
    )");
  }
  // priority, in_progress, done_at, rev, updated_at
  std::string progress(std::string_view id) {
    // Without coalesce, a NULL done_at would turn the whole joined string into NULL.
    return text("SELECT priority || ' ' || in_progress || ' ' || coalesce(done_at, '-') || ' rev ' || rev || ' ' || "
                "updated_at FROM captures WHERE id = '" + std::string(id) + "'");
  }
  CapturePatch step(TaskStep s) { return CapturePatch{std::nullopt, s}; }
  CapturePatch star(bool on) { return CapturePatch{on, std::nullopt}; }
};

TEST_F(UpdatingCaptures, StepsMoveBetweenNotStartedInProgressAndDone) {
  struct Case {
    std::string id;
    TaskStep step;
    std::string after;
  };
  // Read the expected text as priority, in_progress, done_at, rev, updated_at: "0 1 - rev 4 50000"
  // is an unstarred task in progress with no done_at, changed once.
  const Case cases[] = {
      {"fresh", TaskStep::InProgress, "0 1 - rev 4 50000"},
      {"busy", TaskStep::Done, "0 0 50000 rev 4 50000"},
      {"done", TaskStep::NotStarted, "0 0 - rev 4 50000"},
  };
  for (const auto& c : cases) {
    auto updated = update_capture(vault_, c.id, step(c.step));
    ASSERT_TRUE(updated) << c.id << ": " << updated.error().display();
    EXPECT_EQ(task_step_of(*updated), c.step);
    EXPECT_EQ(progress(c.id), c.after) << c.id;
  }
  EXPECT_EQ(text("SELECT group_concat(entity_type || ' ' || entity_id || ' ' || op || ' ' || rev, ', ') FROM "
                 "(SELECT * FROM change_log ORDER BY seq)"),
            "capture fresh put 4, capture busy put 4, capture done put 4");
  // Three separate calls, so three batches, unlike several changes made in one write.
  EXPECT_EQ(batches_.size(), 3u);
}

TEST_F(UpdatingCaptures, APatchThatChangesNothingWritesNothing) {
  struct Case {
    std::string id;
    CapturePatch patch;
  };
  // The filed row is accepted although it is outside the Inbox: it is already starred and already
  // done, so the patch asks for no change of step.
  const Case cases[] = {
      {"fresh", CapturePatch{}},
      {"fresh", star(false)},
      {"busy", step(TaskStep::InProgress)},
      {"done", step(TaskStep::Done)},  // done again keeps the first done_at
      {"filed", CapturePatch{true, TaskStep::Done}},
  };
  for (const auto& c : cases) {
    auto same = update_capture(vault_, c.id, c.patch);
    ASSERT_TRUE(same) << c.id << ": " << same.error().display();
    EXPECT_EQ(same->rev, 3) << c.id;
  }
  // Still 7, the time it was first done, and not 50000.
  EXPECT_EQ(progress("done"), "0 0 7 rev 3 1");
  EXPECT_EQ(count("SELECT count(*) FROM change_log"), 0);
  EXPECT_TRUE(batches_.empty());
}

TEST_F(UpdatingCaptures, AnyCaptureCanBeStarredButOnlyInboxTasksChangeTheirStep) {
  auto starred = update_capture(vault_, "away", star(true));
  ASSERT_TRUE(starred) << starred.error().display();
  EXPECT_TRUE(starred->priority);
  EXPECT_EQ(progress("away"), "1 0 - rev 4 50000");
  // Starring one capture leaves the other as SetUp stored it; this is the state that the next call
  // changes.
  EXPECT_EQ(progress("filed"), "1 0 7 rev 3 1");
  ASSERT_TRUE(update_capture(vault_, "filed", star(false)));
  EXPECT_EQ(progress("filed"), "0 0 7 rev 4 50000");

  // Star and step together are one change.
  ASSERT_TRUE(update_capture(vault_, "fresh", CapturePatch{true, TaskStep::Done}));
  // One rev higher, not two, because both values go into the same UPDATE.
  EXPECT_EQ(progress("fresh"), "1 0 50000 rev 4 50000");
}

TEST_F(UpdatingCaptures, RefusalsWriteNothing) {
  struct Case {
    std::string id;
    CapturePatch patch;
    ErrorKind kind;
    std::string text;
  };
  const std::string not_inbox = "only a task in the Inbox can change how far it has got";
  // The second case pairs a permitted star with a refused step, and the whole patch must fail. In
  // the third, the filed row has a done_at, so NotStarted is a real change. The last shows that a
  // deleted capture is not found even when the patch is empty.
  const Case cases[] = {
      {"away", step(TaskStep::Done), ErrorKind::Invalid, not_inbox},
      {"away", CapturePatch{true, TaskStep::InProgress}, ErrorKind::Invalid, not_inbox},
      {"filed", step(TaskStep::NotStarted), ErrorKind::Invalid, not_inbox},
      {"nobody", star(true), ErrorKind::NotFound, "capture nobody"},
      {"binned", CapturePatch{}, ErrorKind::NotFound, "capture binned"},
  };
  for (const auto& c : cases) {
    auto refused = update_capture(vault_, c.id, c.patch);
    ASSERT_FALSE(refused) << c.text;
    EXPECT_EQ(refused.error().kind(), c.kind) << c.text;
    EXPECT_EQ(refused.error().text(), c.text);
  }
  // Priority is still 0, so the star sent along with the refused step was not written either.
  EXPECT_EQ(progress("away"), "0 0 - rev 3 1");
  EXPECT_EQ(count("SELECT count(*) FROM change_log"), 0);
  EXPECT_TRUE(batches_.empty());

  // Comes last because no later call on this vault could write.
  close_vault(*vault_.shared);
  EXPECT_EQ(update_capture(vault_, "fresh", star(true)).error().text(), kClosingText);
}

TEST(TaskSteps, WordsNameTheSteps) {
  const std::pair<TaskStep, std::string_view> words[] = {
      {TaskStep::NotStarted, "not_started"}, {TaskStep::InProgress, "in_progress"}, {TaskStep::Done, "done"}};
  // Checks both directions, so a word out of place in the table would fail here.
  for (const auto& [step, word] : words) {
    EXPECT_EQ(task_step_word(step), word);
    EXPECT_EQ(task_step_from_word(word), step);
  }
  // Words match by exact case, and a word outside the table gives no step instead of a default.
  EXPECT_FALSE(task_step_from_word("Done"));
  EXPECT_FALSE(task_step_from_word("started"));
}

}  // namespace
}  // namespace mor
