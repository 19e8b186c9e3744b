/*
 * Reads context heads from a test vault filled by raw SQL, with rows chosen to sit on a boundary:
 * archived, deleted, moved, automatic or damaged. The rows carry explicit times, because the
 * choice of the resume point and the count of new notes depend on created_at. The last test hooks
 * SQLite's statement trace to commit a write in the middle of a read, and checks that the head
 * shows none of it.
 */
#include "core/services/checkpoints/context_head.h"

#include <gtest/gtest.h>

#include "core/services/checkpoints/checkpoint_fixture.h"
#include "core/services/checkpoints/context_head_json.h"

namespace mor::testing {
namespace {

class ContextHeadTest : public CheckpointTest {
 protected:
  // A failed read is reported as a test failure and answered with an empty head. EXPECT is needed
  // here: ASSERT returns without a value, which does not compile in a function that returns one.
  // Tests that expect an error call context_head themselves.
  ContextHead head(std::string_view id = "c") {
    auto h = context_head(vault_, id);
    EXPECT_TRUE(h) << h.error().display();
    return h ? *h : ContextHead{};
  }
};

// The keys are compared as a sequence, so a changed order fails as well as a missing key. Without
// a parent or a checkpoint both keys are still there, as null.
TEST_F(ContextHeadTest, AnswersElevenKeysInOrder) {
  OrderedJson j = context_head_json(head());
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (Ids{"context", "parent", "children", "resume", "references", "checkpoints", "links",
                       "open_questions", "open_actions", "explorations", "filter_counts"}));
  EXPECT_TRUE(j["parent"].is_null());
  EXPECT_TRUE(j["resume"].is_null());
  EXPECT_EQ(j["filter_counts"]["notebooks"], 0);
}

TEST_F(ContextHeadTest, ParentsAndChildrenOutsideTheArchiveOnly) {
  must_exec(db(), R"(
    INSERT INTO contexts(id, parent_id, title, last_active_at, created_at, updated_at, archived_at) VALUES
      ('shelf', NULL, 'Shelf', 1, 1, 1, 9),
      ('kid', 'c', 'Kid', 5, 1, 1, NULL),
      ('stored_kid', 'c', 'Stored kid', 6, 1, 1, 9);
    UPDATE contexts SET parent_id = 'shelf' WHERE id = 'c';
  )");
  // SQLite's printf repeats the character as often as the precision says, so this body is 500
  // letters long and last_note must be cut to 200.
  must_exec(db(), "INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES ('long', 'kid', "
                  "'thought', printf('%.500c', 'w'), 1, 1)");
  ContextHead h = head();
  EXPECT_FALSE(h.parent);
  ASSERT_EQ(h.children.size(), 1u);
  EXPECT_EQ(h.children[0].id, "kid");
  ASSERT_TRUE(h.children[0].last_note);
  EXPECT_EQ(h.children[0].last_note->size(), 200u);

  // The summary query follows other rules than the head: child_count is 2 where head.children
  // holds one, and parent_id still names the archived shelf although its title is absent.
  auto summaries = query_context_summaries(db(), "AND c.id = ?1", std::string("c"));
  ASSERT_TRUE(summaries && summaries->size() == 1);
  EXPECT_EQ((*summaries)[0].child_count, 2);  // the archived child counts
  EXPECT_EQ((*summaries)[0].parent_id, "shelf");
  EXPECT_FALSE((*summaries)[0].parent_title);

  // An archived context's own head is answered like any other.
  ContextHead shelf = head("shelf");
  EXPECT_EQ(shelf.context.archived_at, 9);
}

TEST_F(ContextHeadTest, ResumesFromTheNewestCheckpointThatIsNotAutomatic) {
  must_exec(db(), R"(
    INSERT INTO checkpoints(id, context_id, kind, note, snapshot, snapshot_version, created_at, updated_at) VALUES
      ('k_auto', 'c', 'auto', 'left', '{"context":{"next_action":"x"}}', 1, 100, 100);
  )");
  // The automatic checkpoint is listed but offers no place to resume from.
  ContextHead only_auto = head();
  EXPECT_FALSE(only_auto.resume);
  ASSERT_EQ(only_auto.checkpoints.size(), 1u);

  // These checkpoints are inserted later but carry earlier times than k_auto at 100, so the
  // expected resume point shows that the kind is filtered before the newest is taken. Of the two
  // manual ones, 50 wins over 40.
  must_exec(db(), R"(
    INSERT INTO checkpoints(id, context_id, kind, note, snapshot, snapshot_version, created_at, updated_at) VALUES
      ('k_manual', 'c', 'manual', 'pause', '{"context":{"next_action":"sand the hull"}}', 1, 50, 50),
      ('k_plain', 'c', 'manual', 'plain', '{"context":{}}', 1, 40, 40);
    INSERT INTO entries(id, context_id, kind, body, moved_to, moved_at, created_at, updated_at) VALUES
      ('same_ms', 'c', 'question', 'at the mark', NULL, NULL, 50, 50),
      ('moved', 'c', 'question', 'gone elsewhere', 'other', 70, 60, 70),
      ('open_q', 'c', 'question', 'still asked', NULL, NULL, 55, 55);
    UPDATE entries SET deleted_at = 80 WHERE id = 'same_ms';
  )");
  // Measured from k_manual at 50, open_q at 55 and moved at 60 are the two new notes. same_ms is
  // out twice over: it is deleted, and 50 is not later than 50.
  ContextHead h = head();
  ASSERT_TRUE(h.resume);
  EXPECT_EQ(h.resume->checkpoint.id, "k_manual");
  EXPECT_EQ(h.resume->planned, "sand the hull");
  EXPECT_EQ(h.resume->new_notes, 2);  // the moved one counts, the deleted one does not
  // Open questions leave out the moved one that new_notes counted, so only open_q remains.
  EXPECT_EQ(h.open_questions, 1);
  EXPECT_EQ(h.filter_counts.all.questions_open, 1);
  EXPECT_EQ(h.checkpoints.size(), 3u);
  EXPECT_EQ(h.checkpoints[0].id, "k_auto");

  // The summary's last note may be a moved thought, here the one created at 60 after open_q at 55,
  // and its last checkpoint note may come from an automatic checkpoint.
  auto summaries = query_context_summaries(db(), "AND c.id = ?1", std::string("c"));
  ASSERT_TRUE(summaries);
  EXPECT_EQ((*summaries)[0].last_note, "gone elsewhere");
  EXPECT_EQ((*summaries)[0].last_checkpoint_note, "left");
}

TEST_F(ContextHeadTest, PlansNothingFromASnapshotThatIsNoJsonAndHasNoNextAction) {
  add_damaged_checkpoint("plain", 40, R"({"context":{}})");
  EXPECT_EQ(head().resume->planned, "");
  // Being newer than plain, the damaged checkpoint is still the resume point: the read does not
  // fall back to the older one at 40 whose snapshot is valid.
  add_damaged_checkpoint("broken", 50);
  ContextHead h = head();
  ASSERT_TRUE(h.resume);
  EXPECT_EQ(h.resume->checkpoint.id, "broken");
  EXPECT_EQ(h.resume->planned, "");
}

// The writer only ever stores a text there; anything else is read as nothing
// planned, with one line on standard error, and the panel still shows.
TEST_F(ContextHeadTest, APlannedActionOfTheWrongTypeIsReadAsNone) {
  struct Case {
    std::string snapshot;
    std::string planned;
    // Whether this snapshot must cause the line on standard error.
    bool said;
  };
  // A context that is the number 7 has no next_action inside it, so it counts as absent and stays
  // silent, just like an empty object. Text that is not JSON is reported, though it has no type to
  // speak of.
  const Case cases[] = {
      {R"({"context":{"next_action":"water the beds"}})", "water the beds", false},
      {R"({"context":{"next_action":42}})", "", true},
      {R"({"context":{"next_action":4.5}})", "", true},
      {R"({"context":{"next_action":true}})", "", true},
      {R"({"context":{"next_action":["a"]}})", "", true},
      {R"({"context":{"next_action":{"a":1}}})", "", true},
      {R"({"context":{"next_action":null}})", "", false},
      {R"({"context":7})", "", false},
      {R"({})", "", false},
      {"not json", "", true},
  };
  // Each case adds a checkpoint one millisecond later than the last, so it is the newest and the
  // one resumed from while the earlier ones stay in the table.
  int64_t at = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.snapshot);
    add_damaged_checkpoint("k" + std::to_string(at), at, c.snapshot);
    ::testing::internal::CaptureStderr();
    auto h = context_head(vault_, "c");
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(h) << h.error().display();
    ASSERT_TRUE(h->resume);
    EXPECT_EQ(h->resume->checkpoint.id, "k" + std::to_string(at));
    EXPECT_EQ(h->resume->planned, c.planned);
    // The whole output is compared, so a silent case must print nothing and a reported one exactly
    // one line.
    EXPECT_EQ(said, c.said ? "[moraine] checkpoint k" + std::to_string(at) +
                                 " of context c: its snapshot's planned action cannot be read; taken as none\n"
                           : "");
    ++at;
  }
}

// The context is the target of l1 and the source of l2 and l3, so both directions are covered. l2
// is itself live but points to a deleted thought, which leaves l1 and l3.
TEST_F(ContextHeadTest, ListsLinksAtTheContextWhoseOtherEndStillExists) {
  must_exec(db(), R"(
    INSERT INTO entries(id, context_id, kind, body, created_at, updated_at, deleted_at) VALUES
      ('kept', 'other', 'thought', 'kept words', 1, 1, NULL), ('gone', 'other', 'thought', 'gone words', 1, 1, 5);
    INSERT INTO links(id, from_type, from_id, to_type, to_id, relation, created_at, updated_at) VALUES
      ('l1', 'entry', 'kept', 'context', 'c', 'related', 1, 1),
      ('l2', 'context', 'c', 'entry', 'gone', 'related', 2, 2),
      ('l3', 'context', 'c', 'context', 'other', 'cites', 3, 3);
  )");
  std::vector<std::string> seen;
  for (const auto& v : head().links) seen.push_back(v.link.id);
  EXPECT_EQ(seen, (Ids{"l1", "l3"}));
}

TEST_F(ContextHeadTest, MissingAndDeletedContextsAreNotFound) {
  // The deleted context and the one that never existed must give the same kind of error and the
  // same form of text.
  must_exec(db(), "UPDATE contexts SET deleted_at = 5 WHERE id = 'other'");
  for (const char* id : {"nowhere", "other"}) {
    auto h = context_head(vault_, id);
    ASSERT_FALSE(h);
    EXPECT_EQ(h.error().kind(), ErrorKind::NotFound);
    EXPECT_EQ(h.error().text(), std::string("context ") + id);
  }
}

// Commits a write on the writer as the reader starts the children statement,
// after the context itself was read and before references and checkpoints.
struct WriteDuringRead {
  // Not owned. It has to be a different connection from the traced one, which is inside its read
  // transaction when the write runs.
  sql::Connection* writer;
  // Keeps the write from running twice, and lets the test check that the hook fired at all.
  bool done = false;
  // A callback for sqlite3_trace_v2: self is the pointer given at registration, and for a
  // statement event the last argument is the SQL text with its parameters unexpanded, so ?1 can be
  // searched for.
  static int on_statement(unsigned, void* self, void*, void* sql) {
    auto* w = static_cast<WriteDuringRead*>(self);
    std::string_view text(static_cast<const char*>(sql));
    // Matches the clause that read_context_head passes for the children. If that clause is
    // reworded the write never happens, and the check of write.done fails instead of the test
    // passing without having tested anything.
    if (!w->done && text.find("c.parent_id = ?1") != std::string_view::npos) {
      w->done = true;
      must_exec(*w->writer, R"(
        INSERT INTO refs(id, context_id, kind, title, locator, created_at, updated_at)
          VALUES ('r_new', 'c', 'url', 'Chart', 'https://charts.example', 7, 7);
        INSERT INTO checkpoints(id, context_id, kind, note, snapshot, snapshot_version, created_at, updated_at)
          VALUES ('k_new', 'c', 'manual', 'with the chart', '{}', 1, 7, 7);
      )");
    }
    return 0;
  }
};

TEST_F(ContextHeadTest, AWriteCommittedDuringTheReadIsNotSeenInPart) {
  ASSERT_TRUE(vault_.shared->reader);
  sqlite3* reader = vault_.shared->reader->raw();
  WriteDuringRead write{&db()};
  sqlite3_trace_v2(reader, SQLITE_TRACE_STMT, &WriteDuringRead::on_statement, &write);
  ContextHead during = head();
  // Takes the hook off before the second read and before write, which it points to, goes out of
  // scope.
  sqlite3_trace_v2(reader, 0, nullptr, nullptr);
  ASSERT_TRUE(write.done);
  // The queries for these parts run after the commit. Without a shared read transaction they would
  // find r_new and k_new next to a context read before them.
  EXPECT_TRUE(during.references.empty());
  EXPECT_TRUE(during.checkpoints.empty());
  EXPECT_FALSE(during.resume);
  // A new read finds both rows, so their absence above was not due to a failed write.
  ContextHead after = head();
  EXPECT_EQ(after.references.size(), 1u);
  EXPECT_EQ(after.checkpoints.size(), 1u);
}

}  // namespace
}  // namespace mor::testing
