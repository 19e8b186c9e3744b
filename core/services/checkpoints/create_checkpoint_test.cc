/*
 * Makes checkpoints at chosen times through the fixture's checkpoint_at, then checks the returned
 * record and the rows left in the tables. Several tests make more than one in a row, because what
 * a checkpoint lists as changed depends on the time of the one before it. Expected ids are
 * compared in order, so the tests also hold the oldest-first order of the lists.
 */
#include "core/services/checkpoints/create_checkpoint.h"

#include <gtest/gtest.h>

#include "core/services/checkpoints/checkpoint_fixture.h"
#include "core/services/checkpoints/checkpoints_read.h"
#include "core/services/checkpoints/snapshot_text.h"
#include "core/services/refs/refs_read.h"
#include "core/services/thoughts/entries_read.h"

namespace mor::testing {
namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class CreateCheckpoint : public CheckpointTest {};

TEST_F(CreateCheckpoint, StoresThePictureWithItsRowAndChangeAndReadsBackTheSame) {
  add_thought("e1", 10);
  must_exec(db(), "INSERT INTO refs(id, context_id, kind, title, locator, created_at, updated_at) "
                  "VALUES ('r1', 'c', 'url', 'Tide table', 'https://tides.example', 5, 5)");
  // The blanks around the note show that it is kept as given, not trimmed.
  auto made = checkpoint_at(1000, "  before lunch ");
  ASSERT_TRUE(made) << made.error().display();
  EXPECT_EQ(made->note, "  before lunch ");
  EXPECT_EQ(made->created_at, 1000);
  EXPECT_EQ(made->snapshot.v, 1);
  EXPECT_EQ(made->snapshot.context.title, "Harbour plan");
  EXPECT_EQ(ids(made->snapshot.entries_since_previous), (Ids{"e1"}));
  ASSERT_EQ(made->snapshot.refs.size(), 1u);

  // Reading these after the checkpoint gives the same hash, since making one changes neither the
  // context row nor its entries and refs.
  auto entries = list_context_entries(db(), "c");
  auto refs = list_context_refs(db(), "c");
  auto context = load_context(db(), "c");
  EXPECT_EQ(made->snapshot.content_hash, snapshot_content_hash(*context, *entries, *refs));

  // The column must hold the same text that the returned snapshot serializes to; otherwise the
  // caller would see something other than what a later read parses.
  EXPECT_EQ(text("SELECT snapshot FROM checkpoints"), snapshot_to_json(made->snapshot));
  EXPECT_EQ(count("SELECT snapshot_version FROM checkpoints"), 1);
  EXPECT_EQ(count("SELECT updated_at FROM checkpoints"), 1000);
  auto loaded = load_checkpoint(db(), made->id);
  ASSERT_TRUE(loaded) << loaded.error().display();
  EXPECT_EQ(snapshot_to_json(loaded->snapshot), snapshot_to_json(made->snapshot));
  ASSERT_EQ(batches_.size(), 1u);
  EXPECT_EQ(count("SELECT count(*) FROM change_log WHERE entity_type = 'checkpoint' AND op = 'put' AND rev = 1"), 1);
  // The context row is not touched.
  EXPECT_EQ(count("SELECT rev FROM contexts WHERE id = 'c'"), 1);
  EXPECT_EQ(count("SELECT updated_at FROM contexts WHERE id = 'c'"), 1);
}

TEST_F(CreateCheckpoint, TakesTheOldestTwoHundredThoughtsOfTwoHundredFifty) {
  // Each thought is created at its own number, and with no previous checkpoint all 250 qualify.
  // The limit of 200 therefore cuts off e201 to e250, the newest.
  for (int i = 1; i <= 250; ++i) add_thought(fmt::format("e{:03}", i), i);
  auto made = checkpoint_at(2000);
  ASSERT_TRUE(made) << made.error().display();
  const auto& since = made->snapshot.entries_since_previous;
  ASSERT_EQ(since.size(), 200u);
  EXPECT_EQ(since.front().id, "e001");
  EXPECT_EQ(since.back().id, "e200");
}

TEST_F(CreateCheckpoint, ListsWhatChangedAfterThePreviousCheckpointNotInItsMillisecond) {
  // Seen from the checkpoint at 1000, old_edited enters by its edit at 1500 and fresh by its
  // creation at 1200. same_ms is not later than 1000, and gone is deleted before the second
  // checkpoint. The result is ordered by creation, so old_edited comes first despite its later
  // edit.
  add_thought("old_edited", 500);
  add_thought("same_ms", 1000);
  add_thought("gone", 600);
  ASSERT_TRUE(checkpoint_at(1000));
  must_exec(db(), "UPDATE entries SET body = 'edited', updated_at = 1500 WHERE id = 'old_edited'");
  must_exec(db(), "UPDATE entries SET deleted_at = 1600 WHERE id = 'gone'");
  add_thought("fresh", 1200);
  auto made = checkpoint_at(2000);
  ASSERT_TRUE(made) << made.error().display();
  EXPECT_EQ(ids(made->snapshot.entries_since_previous), (Ids{"old_edited", "fresh"}));
}

TEST_F(CreateCheckpoint, OpenListsLeaveOutMovedAndClosedThoughtsWhichStillEnterTheHash) {
  // q_moved is open but moved away and q_answered is resolved, so neither is an open question.
  // a_running is in progress, which still counts as open.
  must_exec(db(), R"(
    INSERT INTO entries(id, context_id, kind, body, state, resolved_at, in_progress, moved_to, moved_at,
                        created_at, updated_at) VALUES
      ('q_open', 'c', 'question', 'why', 'open', NULL, 0, NULL, NULL, 1, 1),
      ('q_moved', 'c', 'question', 'where', 'open', NULL, 0, 'other', 3, 2, 3),
      ('q_answered', 'c', 'question', 'when', 'resolved', 4, 0, NULL, NULL, 3, 4),
      ('d_open', 'c', 'decision', 'go', 'open', NULL, 0, NULL, NULL, 4, 4),
      ('a_running', 'c', 'action', 'paint', 'open', NULL, 1, NULL, NULL, 5, 5);
  )");
  auto made = checkpoint_at(1000);
  ASSERT_TRUE(made) << made.error().display();
  const auto& s = made->snapshot;
  EXPECT_EQ(ids(s.open_questions), (Ids{"q_open"}));
  EXPECT_EQ(ids(s.active_decisions), (Ids{"d_open"}));
  ASSERT_EQ(ids(s.open_actions), (Ids{"a_running"}));
  EXPECT_TRUE(s.open_actions[0].in_progress);
  // This list asks only about time, not about state or moves, so all five are in it.
  EXPECT_EQ(ids(s.entries_since_previous), (Ids{"q_open", "q_moved", "q_answered", "d_open", "a_running"}));

  // Moving the thought back changes what the hash was taken over.
  must_exec(db(), "UPDATE entries SET moved_to = NULL, moved_at = NULL WHERE id = 'q_moved'");
  auto again = checkpoint_at(1100);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->snapshot.content_hash, s.content_hash);  // moved_to is no field of the picture
  // The equal hash before this edit shows that q_moved was hashed even while moved: had it been
  // left out, bringing it back would have changed the hash. A changed body does change it.
  must_exec(db(), "UPDATE entries SET body = 'where!' WHERE id = 'q_moved'");
  auto edited = checkpoint_at(1200);
  ASSERT_TRUE(edited);
  EXPECT_NE(edited->snapshot.content_hash, s.content_hash);
}

// Both checkpoints have the time 1000, so the row order decides. The second takes the first as its
// previous one, and as the thought from 10 is not later than 1000, its list is empty.
TEST_F(CreateCheckpoint, OfTwoInOneMillisecondTheLaterInsertIsThePrevious) {
  add_thought("e", 10);
  auto first = checkpoint_at(1000, "first");
  auto second = checkpoint_at(1000, "second");
  ASSERT_TRUE(first && second);
  // Other notes and other since-lists, the same content: equal hashes, and nothing is skipped.
  EXPECT_EQ(ids(first->snapshot.entries_since_previous), (Ids{"e"}));
  EXPECT_TRUE(second->snapshot.entries_since_previous.empty());
  EXPECT_EQ(first->snapshot.content_hash, second->snapshot.content_hash);
  // Both readers must break the tie the same way, or the latest checkpoint would not be the first
  // in the list.
  auto latest = load_latest_checkpoint(db(), "c");
  ASSERT_TRUE(latest && *latest);
  EXPECT_EQ((*latest)->id, second->id);
  auto list = list_checkpoints(vault_, "c");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].id, second->id);
}

TEST_F(CreateCheckpoint, RecordsTheFieldsOfTheMomentAsARevisionOnlyWhenTheyDiffer) {
  // create_checkpoint asks for a revision each time, and record_revision adds none when the fields
  // are unchanged: the count goes 1, 1, then 2 once the scratchpad differs.
  const auto revisions = [&] { return count("SELECT count(*) FROM revisions WHERE entity_id = 'c'"); };
  ASSERT_TRUE(checkpoint_at(1000));
  EXPECT_EQ(revisions(), 1);
  ASSERT_TRUE(checkpoint_at(1100));
  EXPECT_EQ(revisions(), 1);
  must_exec(db(), "UPDATE contexts SET scratchpad = 'tide at six' WHERE id = 'c'");
  ASSERT_TRUE(checkpoint_at(1200));
  EXPECT_EQ(revisions(), 2);
  EXPECT_EQ(text("SELECT json_extract(data, '$.scratchpad') FROM revisions ORDER BY created_at DESC LIMIT 1"),
            "tide at six");
}

TEST_F(CreateCheckpoint, RefusesAMissingOrDeletedContextAndWritesNothing) {
  must_exec(db(), "UPDATE contexts SET deleted_at = 5 WHERE id = 'other'");
  for (const char* id : {"nowhere", "other"}) {
    auto made = checkpoint_at(1000, "", CheckpointKind::Manual, id);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().kind(), ErrorKind::NotFound);
    EXPECT_EQ(made.error().text(), std::string("context ") + id);
  }
  // The context is loaded before the first write, so the refusal leaves neither a checkpoint nor a
  // revision.
  EXPECT_EQ(count("SELECT count(*) FROM checkpoints"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM revisions"), 0);
}

TEST_F(CreateCheckpoint, AnUnreadablePreviousSnapshotCountsAsNoPreviousCheckpoint) {
  add_thought("before", 10);
  ASSERT_TRUE(checkpoint_at(1000));
  add_damaged_checkpoint("broken", 1500);
  add_thought("after", 1600);
  ::testing::internal::CaptureStderr();
  auto made = checkpoint_at(2000);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(made) << made.error().display();
  // The thought from 10 is listed although a readable checkpoint exists at 1000. The broken one at
  // 1500 thus counts as none at all; the code does not go back to the older one, which would have
  // left that thought out.
  EXPECT_EQ(ids(made->snapshot.entries_since_previous), (Ids{"before", "after"}));
  // Only the start of the line is matched, because the reason in brackets is the parser's own
  // error text.
  EXPECT_NE(err.find("checkpoint broken of context c cannot be read"), std::string::npos) << err;
  // Reading that checkpoint still fails.
  auto read = get_checkpoint(vault_, "broken");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind(), ErrorKind::Db);
}

}  // namespace
}  // namespace mor::testing
