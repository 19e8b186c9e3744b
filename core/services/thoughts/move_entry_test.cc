/*
 * Tests moving a thought to another context, restoring a move, and deleting a thread and bringing
 * it back from the trash. MovingThoughts seeds a question with answers, children, links,
 * highlights and notebooks, so that one move meets what should be copied and what should stay.
 * DeletingThoughts seeds a three-level thread with one earlier deletion. The tests compare rows by
 * id, time and rev: thoughts taken by one operation share a time, and restoring uses that to tell
 * them from earlier ones.
 */
#include <gtest/gtest.h>

#include "core/records/link_id.h"
#include "core/services/thoughts/thought_fixture.h"
#include "core/services/thoughts/thought_operations.h"
#include "core/services/trash/trash.h"

namespace mor {
namespace {

using testing::must_exec;

// A question q with two answers and a child; beneath q a child moved away
// earlier, with one of its own; links of every relation the move meets.
class MovingThoughts : public testing::ThoughtTest {
 protected:
  void SetUp() override {
    ThoughtTest::SetUp();
    // The revs differ on purpose, 4 for q and 2 for old-child, so a test can see which rows were
    // written. old-child was moved at 30, before the test's clock, and under-old hangs from it
    // without a mark of its own.
    must_exec(db(), R"(
      INSERT INTO entries(id, context_id, kind, body, state, resolved_at, parent_id, moved_to, moved_at, created_at,
                          updated_at, rev) VALUES
        ('q', 'c1', 'question', 'which store?', 'resolved', 8, NULL, NULL, NULL, 1, 8, 4),
        ('a1', 'c1', 'thought', 'a file', 'open', NULL, NULL, NULL, NULL, 2, 2, 1),
        ('a2', 'c1', 'decision', 'a database', 'open', NULL, NULL, NULL, NULL, 3, 3, 1),
        ('ch', 'c1', 'action', 'try both', 'open', NULL, 'q', NULL, NULL, 4, 4, 1),
        ('old-child', 'c1', 'thought', 'went earlier', 'open', NULL, 'q', 'c2', 30, 5, 30, 2),
        ('under-old', 'c1', 'thought', 'with it', 'open', NULL, 'old-child', NULL, NULL, 6, 6, 1),
        ('stay', 'c1', 'thought', 'not moving', 'open', NULL, NULL, NULL, NULL, 7, 7, 1),
        ('later-gone', 'c1', 'thought', 'deleted since', 'open', NULL, NULL, NULL, NULL, 7, 7, 1);
      UPDATE entries SET deleted_at = 9 WHERE id = 'later-gone';
      INSERT INTO captures(id, raw_text, created_at, updated_at) VALUES ('k1', 'from the inbox', 1, 1);
      INSERT INTO links(id, from_type, from_id, to_type, to_id, relation, note, created_at, updated_at) VALUES
        ('l-a1', 'entry', 'a1', 'entry', 'q', 'answers', '', 2, 2),
        ('l-a2', 'entry', 'a2', 'entry', 'q', 'answers', '', 3, 3),
        ('l-inner', 'entry', 'q', 'entry', 'ch', 'related', 'see below', 4, 4),
        ('l-out', 'entry', 'a1', 'entry', 'stay', 'cites', 'source', 5, 5),
        ('l-in', 'entry', 'stay', 'entry', 'ch', 'related', 'back', 5, 5),
        ('l-stale', 'entry', 'ch', 'entry', 'later-gone', 'related', 'gone now', 6, 6),
        ('l-filed', 'entry', 'q', 'capture', 'k1', 'derived_from', '', 6, 6);
      INSERT INTO highlights(id, entry_id, start_offset, end_offset, quoted_text, color, resolved, created_at,
                             updated_at, deleted_at) VALUES
        ('h1', 'q', 0, 5, 'which', 'green', 1, 3, 3, NULL),
        ('h2', 'q', 6, 11, 'store', 'pink', 0, 3, 3, NULL),
        ('h-gone', 'q', 0, 5, 'which', 'blue', 1, 3, 3, 4);
      INSERT INTO explorations(id, title, created_at, updated_at) VALUES ('nb', 'Storage', 1, 1);
      INSERT INTO explorations(id, title, created_at, updated_at, deleted_at) VALUES ('nb-gone', 'Old', 1, 1, 2);
      INSERT INTO exploration_thought_links(id, exploration_id, thought_id, created_at, updated_at) VALUES
        ('x1', 'nb', 'q', 1, 1), ('x2', 'nb-gone', 'q', 1, 1);
    )");
  }
  // The copy in c2 of the thought with `body`.
  std::string copy_of(std::string_view body) {
    // Finds copies by body because their ids are new; this needs the seeded bodies to be distinct.
    return text("SELECT id FROM entries WHERE context_id = 'c2' AND body = '" + std::string(body) + "'");
  }
  // Gives live outgoing links as "relation>target note", sorted by relation and target. An empty
  // note leaves a trailing space, and no links give empty text.
  std::string links_from(std::string_view id) {
    return text("SELECT coalesce(group_concat(relation || '>' || to_id || ' ' || note, '; '), '') FROM (SELECT * "
                "FROM links WHERE deleted_at IS NULL AND from_type = 'entry' AND from_id = '" + std::string(id) +
                "' ORDER BY relation, to_id)");
  }
  // Gives target, time and rev in one string, with "-" for a mark that is not set: "- - 1" is a
  // thought never moved and never rewritten.
  std::string moved(std::string_view id) { return entry_row(id, "coalesce(moved_to, '-') || ' ' || coalesce(moved_at, '-') || ' ' || rev"); }
};

// Follows one move through the copies, the marked thoughts, the links, the highlights and the
// notebooks.
TEST_F(MovingThoughts, AQuestionGoesWithItsAnswersAndChildAsOpenCopies) {
  auto copy = move_entry(vault_, "q", "c2");
  ASSERT_TRUE(copy) << copy.error().display();
  EXPECT_EQ(copy->context_id, "c2");
  EXPECT_EQ(copy->body, "which store?");
  // The original is resolved, but its copy starts open, without a resolved time and at rev 1.
  EXPECT_EQ(copy->state, EntryState::Open);
  EXPECT_FALSE(copy->resolved_at || copy->parent_id || copy->moved_to);
  EXPECT_EQ(copy->rev, 1);

  const std::string q2 = copy->id, a1 = copy_of("a file"), a2 = copy_of("a database"), ch = copy_of("try both");
  // Four copies: q, its two answers and the child ch.
  EXPECT_EQ(count("SELECT count(*) FROM entries WHERE context_id = 'c2'"), 4);
  // The copied child hangs from the copied question, not from the original.
  EXPECT_EQ(entry_row(ch, "parent_id"), q2);
  // Answers belong to the question through links, so their copies stay at the top level and keep
  // their kinds.
  EXPECT_EQ(entry_row(a1, "coalesce(parent_id, 'top') || ' ' || kind"), "top thought");
  EXPECT_EQ(entry_row(a2, "coalesce(parent_id, 'top') || ' ' || kind"), "top decision");

  // The moved thoughts share one moment; the child moved earlier and what hangs beneath it stay as they were.
  EXPECT_EQ(moved("q"), "c2 50000 5");
  // Marking a thought raises its rev by one: q went from 4 to 5, these from 1 to 2.
  EXPECT_EQ(moved("a1"), "c2 50000 2");
  EXPECT_EQ(moved("a2"), "c2 50000 2");
  EXPECT_EQ(moved("ch"), "c2 50000 2");
  // The resolved state is dropped on the copy alone; the moved question keeps it.
  EXPECT_EQ(entry_row("q", "state || ' ' || resolved_at"), "resolved 8");
  EXPECT_EQ(moved("old-child"), "c2 30 2");
  EXPECT_EQ(moved("under-old"), "- - 1");
  // old-child names c2 as its target, but its row still lies in c1, so it does not count as being
  // there.
  EXPECT_EQ(count("SELECT count(*) FROM entries WHERE context_id = 'c2' AND body IN ('went earlier', 'with it')"), 0);

  // Answers are linked to the question's copy; the link between two moving thoughts is copied once, links
  // to a thought that stays go from the copy, the filing link and the link to a deleted thought do not.
  EXPECT_EQ(links_from(a1), "answers>" + q2 + " ; cites>stay source");
  EXPECT_EQ(links_from(a2), "answers>" + q2 + " ");
  EXPECT_EQ(links_from(q2), "related>" + ch + " see below");
  // A link coming in from a thought that stays is added for the copy, and the old one is kept. The
  // expected order relies on the copy's id sorting before 'ch'.
  EXPECT_EQ(links_from("stay"), "related>" + ch + " back; related>ch back");
  // The source thought has a link to later-gone, which is deleted, so its copy ends up with none.
  EXPECT_EQ(links_from(ch), "");
  // Still the one seeded row: the link to the capture was not repeated for the copy.
  EXPECT_EQ(count("SELECT count(*) FROM links WHERE relation = 'derived_from'"), 1);
  // The moved thoughts keep every link they had.
  EXPECT_EQ(links_from("ch"), "related>later-gone gone now");
  EXPECT_EQ(links_from("q"), "derived_from>k1 ; related>ch see below");

  // Live highlights and live notebooks come along as they are.
  EXPECT_EQ(text("SELECT group_concat(start_offset || '-' || end_offset || ' ' || quoted_text || ' ' || color || ' ' "
                 "|| resolved || ' ' || created_at, '; ') FROM (SELECT * FROM highlights WHERE entry_id = '" + q2 +
                 "' ORDER BY rid)"),
            "0-5 which green 1 50000; 6-11 store pink 0 50000");
  // The question was also in the deleted notebook nb-gone, and that membership is not copied.
  EXPECT_EQ(text("SELECT group_concat(exploration_id) FROM exploration_thought_links WHERE thought_id = '" + q2 + "'"),
            "nb");
  // The whole move arrives as one batch, however many rows it wrote.
  ASSERT_EQ(batches_.size(), 1u);
}

// Starts from an answer rather than the question, so the restore must climb the "answers" link
// from a2 to q before it works downwards.
TEST_F(MovingThoughts, RestoringThroughAnAnswerRestoresTheWholeMove) {
  ASSERT_TRUE(move_entry(vault_, "q", "c2"));
  const int64_t copies = count("SELECT count(*) FROM entries WHERE context_id = 'c2'");
  // A later clock keeps the restore's own time apart from the move's time, which picks out the
  // group.
  vault_.shared->clock_override = kNow + 100;
  auto restored = restore_moved_entry(vault_, "a2");
  ASSERT_TRUE(restored) << restored.error().display();
  // The result is the top of the group, not the thought that was asked for.
  EXPECT_EQ(restored->id, "q");
  EXPECT_FALSE(restored->moved_to || restored->moved_at);
  for (std::string_view id : {"q", "a1", "a2", "ch"}) EXPECT_EQ(entry_row(id, "coalesce(moved_to, '-')"), "-") << id;
  // Another move (another moment) stays moved, and the copies are left alone.
  EXPECT_EQ(moved("old-child"), "c2 30 2");
  // Restoring clears marks and deletes nothing, so the thoughts now live in both contexts.
  EXPECT_EQ(count("SELECT count(*) FROM entries WHERE context_id = 'c2' AND deleted_at IS NULL"), copies);

  // A thought that was never moved comes back unchanged, with no new rev.
  auto plain = restore_moved_entry(vault_, "stay");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->rev, 1);
}

TEST_F(MovingThoughts, RefusalsAndMovesToWhereTheThoughtIsWriteNothing) {
  const int64_t before = stored_rows();
  // Moving to the context it is already in returns the thought itself, before any other check.
  auto here = move_entry(vault_, "stay", "c1");
  ASSERT_TRUE(here);
  EXPECT_EQ(here->id, "stay");
  struct Case {
    std::string id, to, error;
  };
  // old-child aimed at the archived c-old breaks two rules and reports the earlier move, so that
  // check comes before the one on the target.
  const Case cases[] = {
      {"missing", "c2", "not found: entry missing"},
      {"old-child", "c-old", "invalid input: this thought was moved to another context; restore it here first"},
      {"stay", "c-old", "invalid input: this context is in the Archive. Restore it first"},
      {"stay", "c-gone", "not found: context c-gone"},
  };
  for (const Case& c : cases) {
    auto refused = move_entry(vault_, c.id, c.to);
    ASSERT_FALSE(refused) << c.id;
    EXPECT_EQ(refused.error().display(), c.error);
  }
  // Neither the refusals nor the move to the same context left a row or a batch behind.
  EXPECT_EQ(stored_rows(), before);
  EXPECT_TRUE(batches_.empty());
}

class DeletingThoughts : public testing::ThoughtTest {
 protected:
  void SetUp() override {
    ThoughtTest::SetUp();
    // 'early' lies inside the thread but was deleted at 40, and 'answer' is tied to top by a link,
    // not by a parent.
    must_exec(db(), R"(
      INSERT INTO entries(id, context_id, kind, body, parent_id, created_at, updated_at, rev, deleted_at) VALUES
        ('top', 'c1', 'question', 'top', NULL, 1, 1, 3, NULL),
        ('mid', 'c1', 'thought', 'mid', 'top', 2, 2, 1, NULL),
        ('low', 'c1', 'thought', 'low', 'mid', 3, 3, 2, NULL),
        ('early', 'c1', 'thought', 'deleted before', 'mid', 4, 4, 1, 40),
        ('answer', 'c1', 'thought', 'an answer', NULL, 5, 5, 1, NULL);
      INSERT INTO links(id, from_type, from_id, to_type, to_id, relation, created_at, updated_at)
        VALUES ('l', 'entry', 'answer', 'entry', 'top', 'answers', 5, 5);
    )");
  }
};

// Deletes from the top, tries again, then restores, checking after each step which thoughts are
// live.
TEST_F(DeletingThoughts, OneTombstoneTimeForTheThreadAndTheTrashBringsBackExactlyIt) {
  ASSERT_TRUE(delete_entry(vault_, "top"));
  // The three live levels get the same time and one more rev each. early keeps 40 and rev 1, and
  // answer is untouched: deleting follows parents, while a move also follows answers.
  EXPECT_EQ(text("SELECT group_concat(id || ' ' || coalesce(deleted_at, '-') || ' ' || rev, ', ') FROM "
                 "(SELECT * FROM entries ORDER BY rid)"),
            "top 50000 4, mid 50000 2, low 50000 3, early 40 1, answer - 1");
  // Deletions are logged from the top down, and the context comes last with a put.
  EXPECT_EQ(trail(), "entry delete 4, entry delete 2, entry delete 3, context put 3");
  // The answer's link stays live although its target is deleted, so it is whole again after a
  // restore.
  EXPECT_EQ(count("SELECT count(*) FROM links WHERE deleted_at IS NULL"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM revisions"), 0);

  // A thought already deleted is reported as not found, so a repeated delete cannot give the
  // thread a new time.
  auto again = delete_entry(vault_, "top");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().display(), "not found: entry top");

  ASSERT_TRUE(trash_restore(vault_, EntityType::Entry, "top"));
  // Restoring top brings back mid and low, which share its time of 50000. early, deleted at 40,
  // stays in the trash even though its parent is live again.
  EXPECT_EQ(text("SELECT group_concat(id, ' ') FROM (SELECT id FROM entries WHERE deleted_at IS NULL ORDER BY rid)"),
            "top mid low answer");
  EXPECT_EQ(count("SELECT deleted_at FROM entries WHERE id = 'early'"), 40);
}

}  // namespace
}  // namespace mor
