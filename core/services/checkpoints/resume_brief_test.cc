/*
 * Checks which rows reach each list of the brief and how it behaves at the edges: no checkpoint,
 * equal timestamps, the capture limit and unreadable data. Rows are inserted with small
 * hand-picked times, so that expected members and their order can be worked out from the SQL. Most
 * checks compare ids alone, in order.
 */
#include "core/services/checkpoints/resume_brief.h"

#include <gtest/gtest.h>

#include "core/services/checkpoints/checkpoint_fixture.h"
#include "core/services/checkpoints/finish_context.h"
#include "core/services/checkpoints/resume_brief_json.h"

namespace mor::testing {
namespace {

class ResumeBriefTest : public CheckpointTest {
 protected:
  // A failed build is reported and answered with an empty brief, so the test can go on without
  // reading a missing value.
  ResumeBrief brief(std::string_view id = "c") {
    auto b = build_resume_brief(vault_, id);
    EXPECT_TRUE(b) << b.error().display();
    return b ? *b : ResumeBrief{};
  }
  static Ids ids(const std::vector<Entry>& list) {
    Ids out;
    for (const auto& e : list) out.push_back(e.id);
    return out;
  }
};

TEST_F(ResumeBriefTest, WithoutACheckpointGivesNoSinceAndStillTheOpenLists) {
  must_exec(db(), R"(
    INSERT INTO entries(id, context_id, kind, body, state, moved_to, created_at, updated_at) VALUES
      ('q', 'c', 'question', 'why', 'open', NULL, 1, 1), ('q_moved', 'c', 'question', 'where', 'open', 'other', 2, 2),
      ('d', 'c', 'decision', 'go', 'open', NULL, 3, 3), ('a', 'c', 'action', 'paint', 'open', NULL, 4, 4),
      ('a_done', 'c', 'action', 'sand', 'resolved', NULL, 5, 5);
  )");
  ResumeBrief b = brief();
  EXPECT_FALSE(b.last_checkpoint);
  EXPECT_FALSE(b.since);
  // The question 'q_moved' is open but has moved to another context, and 'a_done' is resolved, so
  // neither is listed.
  EXPECT_EQ(ids(b.open_questions), (Ids{"q"}));
  EXPECT_EQ(ids(b.active_decisions), (Ids{"d"}));
  EXPECT_EQ(ids(b.open_actions), (Ids{"a"}));
  OrderedJson j = resume_brief_json(b);
  // Collected by iterating, because the order of the keys is part of what is checked.
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (Ids{"context", "parent", "children", "last_checkpoint", "since", "open_questions",
                       "active_decisions", "open_actions", "references", "captures_during"}));
  EXPECT_TRUE(j["since"].is_null());
}

TEST_F(ResumeBriefTest, SplitsNewFromClosedAtTheCheckpointsMillisecond) {
  must_exec(db(), R"(
    INSERT INTO entries(id, context_id, kind, body, state, resolved_at, created_at, updated_at) VALUES
      ('before_closed', 'c', 'question', 'a', 'resolved', 1500, 500, 1500),
      ('at_mark_closed', 'c', 'question', 'b', 'resolved', 1200, 1000, 1200),
      ('at_mark_open', 'c', 'question', 'c', 'open', NULL, 1000, 1000),
      ('closed_before', 'c', 'question', 'd', 'resolved', 900, 400, 900),
      ('after_closed', 'c', 'question', 'e', 'resolved', 1300, 1100, 1300),
      ('after_open', 'c', 'thought', 'f', 'open', NULL, 1001, 1001);
  )");
  // The mark of 1000 equals the creation time of two rows, which tests that only strictly later
  // times count as after it.
  ASSERT_TRUE(checkpoint_at(1000));
  ResumeBrief b = brief();
  ASSERT_TRUE(b.since);
  // Creation time sets the order, 1001 before 1100, although the rows were inserted the other way
  // round. The row 'after_closed' was also resolved after the mark but is listed as new only.
  EXPECT_EQ(ids(b.since->new_entries), (Ids{"after_open", "after_closed"}));
  // The row 'at_mark_closed' was created at the mark itself, so it is not new, and its resolution
  // at 1200 makes it closed. 'closed_before' was over by 900 and is in neither list.
  EXPECT_EQ(ids(b.since->closed_entries), (Ids{"before_closed", "at_mark_closed"}));
  EXPECT_EQ(ids(b.open_questions), (Ids{"at_mark_open"}));
}

TEST_F(ResumeBriefTest, NamesChangedFieldsAndCountsScratchpadCharacters) {
  must_exec(db(), "UPDATE contexts SET scratchpad = 'tide' WHERE id = 'c'");
  ASSERT_TRUE(checkpoint_at(1000));
  // Four UTF-8 bytes that form one character. The old text also had four bytes, so a count of
  // bytes would give 4 both times and miss the difference.
  must_exec(db(), "UPDATE contexts SET scratchpad = '\xf0\x9f\x8c\x8a' WHERE id = 'c'");
  ResumeBrief b = brief();
  ASSERT_TRUE(b.since);
  EXPECT_EQ(b.since->changed_fields, (Ids{"scratchpad"}));
  EXPECT_EQ(b.since->scratchpad_chars_before, 4);
  EXPECT_EQ(b.since->scratchpad_chars_now, 1);

  // Puts the finishing checkpoint after the one at 1000, so that it becomes the latest.
  vault_.shared->clock_override = 2000;
  ASSERT_TRUE(finish_context(vault_, "c", {Finished::Completed, "launched", std::nullopt}));
  ResumeBrief finished = brief();
  ASSERT_TRUE(finished.since);
  EXPECT_EQ(finished.last_checkpoint->kind, CheckpointKind::Complete);
  // The new checkpoint was taken after the finish was saved, so its snapshot already holds the
  // finish, the outcome and the current scratchpad.
  EXPECT_TRUE(finished.since->changed_fields.empty());

  // Done in SQL because reopen_context would keep the outcome, and both fields have to differ
  // here.
  must_exec(db(), "UPDATE contexts SET finished = NULL, outcome = '' WHERE id = 'c'");
  EXPECT_EQ(brief().since->changed_fields, (Ids{"finished", "outcome"}));
}

TEST_F(ResumeBriefTest, GivesTheNewestTwentyInboxCapturesTakenDuringTheContext) {
  for (int i = 1; i <= 25; ++i)
    must_exec(db(), fmt::format("INSERT INTO captures(id, raw_text, during_context_id, created_at, updated_at) "
                                "VALUES ('k{:02}', 'note {}', 'c', {}, {})",
                                i, i, i, i));
  // The three newest of the 25 drop out as filed, done and deleted, which leaves 22. The limit
  // then cuts the two oldest, so the list runs from k22 down to k03. The capture of the other
  // context is newer than all of them and would come first if the context were not tested.
  must_exec(db(), R"(
    UPDATE captures SET triage_state = 'filed', triaged_at = 30 WHERE id = 'k25';
    UPDATE captures SET done_at = 30 WHERE id = 'k24';
    UPDATE captures SET deleted_at = 30 WHERE id = 'k23';
    INSERT INTO captures(id, raw_text, during_context_id, created_at, updated_at) VALUES ('elsewhere', 'x', 'other', 40, 40);
  )");
  ResumeBrief b = brief();
  ASSERT_EQ(b.captures_during.size(), 20u);
  EXPECT_EQ(b.captures_during.front().id, "k22");
  EXPECT_EQ(b.captures_during.back().id, "k03");
}

TEST_F(ResumeBriefTest, AnUnreadableLastCheckpointFailsTheBrief) {
  add_damaged_checkpoint("broken", 10);
  auto b = build_resume_brief(vault_, "c");
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().kind(), ErrorKind::Db);
  // The context is loaded before its checkpoint, so an unknown id is reported as the missing
  // context.
  auto missing = build_resume_brief(vault_, "nowhere");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "context nowhere");
}

}  // namespace
}  // namespace mor::testing
