/*
 * Exercises the save functions for contexts and thoughts, note placement and the notebook readers,
 * each write inside one transaction under a chosen actor. The usual pattern loads the stored row,
 * edits a copy and passes both to the save, which compares them and decides what to write. Checks
 * then cover the returned record, the table row, the change log, the revisions and the announced
 * batches. Together they pin down that an edit without effect leaves no trace and that a failed
 * save is undone as a whole.
 */
#include <gtest/gtest.h>

#include "core/changes/notify.h"
#include "core/services/notebooks/place_note.h"
#include "core/services/contexts/save_context.h"
#include "core/services/thoughts/save_entry.h"
#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"
#include "core/testing/vault_test.h"
#include "core/vault/write_tx.h"

namespace mor {
namespace {

using testing::must_exec;
using testing::query_int;
using testing::query_text;

// The shared fixture's fixed clock, 50 000 ms.
class Saving : public testing::VaultTest {
 protected:
  void SetUp() override {
    VaultTest::SetUp();
    // c1 starts at rev 4 and the thoughts at the default rev 1, so the two cannot be confused in
    // the change log. The thought 'eg' is live inside a deleted context, a state the failing save
    // needs.
    must_exec(db(), R"(
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, rev) VALUES ('c1', 'Plan', 10, 10, 10, 4);
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, deleted_at)
        VALUES ('gone', 'Gone', 10, 10, 10, 20);
      INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES
        ('e1', 'c1', 'action', 'ship it', 10, 10), ('e0', 'c1', 'thought', 'above', 5, 5),
        ('eg', 'gone', 'thought', 'orphan', 10, 10);
    )");
  }
  // The result is dereferenced unchecked, so the name given here has to be one make_actor accepts.
  Actor assistant() { return *make_actor(ActorKind::Assistant, "Quillmate"); }

  // Hands back whatever Result or Status the body returns. Loading inside the body keeps the
  // stored row and its save in the same transaction.
  template <class Body>
  auto write(const Actor& actor, Body&& body) {
    return write_tx(vault_, actor, std::forward<Body>(body));
  }
};

// The three fields edited here are not among those a save compares, so the copy counts as
// unchanged.
TEST_F(Saving, ContextWithNoRevisedFieldChangedWritesNothing) {
  auto saved = write(user_actor(), [&](WriteTx& tx) -> Result<Context> {
    MOR_ASSIGN(Context stored, load_context(tx.conn, "c1"));
    Context copy = stored;
    copy.last_active_at = 999;
    copy.folder_id = "somewhere";
    copy.archived_at = 5;
    return save_context(tx, stored, copy);
  });
  ASSERT_TRUE(saved) << saved.error().display();
  EXPECT_EQ(saved->rev, 4);
  // The caller gets the stored values back, not its own copy: 10 rather than 999, and no folder.
  EXPECT_EQ(saved->last_active_at, 10);
  EXPECT_FALSE(saved->folder_id);
  EXPECT_EQ(count("SELECT count(*) FROM change_log"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM revisions"), 0);
  EXPECT_EQ(count("SELECT updated_at FROM contexts WHERE id = 'c1'"), 10);
  EXPECT_TRUE(batches_.empty());
}

// Both actors raise rev and updated_at, but only the user's save counts as activity on the
// context; an assistant's leaves last_active_at at 10.
TEST_F(Saving, ContextSaveMovesLastActiveOnlyForTheUser) {
  struct Case {
    Actor actor;
    int64_t last_active_at;
  };
  const Case cases[] = {{user_actor(), kNow}, {assistant(), 10}};
  for (const auto& c : cases) {
    // Puts the counters back so that both rounds go from rev 4 to 5. The title and finished keep
    // the first round's values.
    must_exec(db(), "UPDATE contexts SET rev = 4, last_active_at = 10, updated_at = 10 WHERE id = 'c1'");
    must_exec(db(), "DELETE FROM change_log");
    // The actor's word makes the title differ between rounds; with finished already abandoned, a
    // repeated title would leave the second save nothing to write.
    std::string next = "Plan " + std::string(actor_kind_word(c.actor.kind));
    auto saved = write(c.actor, [&](WriteTx& tx) -> Result<Context> {
      MOR_ASSIGN(Context stored, load_context(tx.conn, "c1"));
      Context copy = stored;
      copy.title = next;
      copy.finished = Finished::Abandoned;
      return save_context(tx, stored, copy);
    });
    ASSERT_TRUE(saved) << saved.error().display();
    EXPECT_EQ(saved->rev, 5);
    EXPECT_EQ(saved->updated_at, kNow);
    EXPECT_EQ(saved->last_active_at, c.last_active_at);
    EXPECT_EQ(query_text(db(), "SELECT title || '|' || finished || '|' || rev || '|' || last_active_at FROM contexts "
                               "WHERE id = 'c1'"),
              next + "|abandoned|5|" + std::to_string(c.last_active_at));
    EXPECT_EQ(query_text(db(), "SELECT entity_type || ' ' || op || ' ' || rev || ' ' || actor_kind FROM change_log"),
              "context put 5 " + std::string(actor_kind_word(c.actor.kind)));
    // Revisions are not cleared between rounds, so the newest is picked by rowid.
    EXPECT_EQ(query_text(db(), "SELECT data FROM revisions ORDER BY rowid DESC LIMIT 1"),
              R"({"current_state":"","description":"","finished":"abandoned","next_action":"","outcome":"",)"
              R"("parent_id":"","scratchpad":"","title":")" + next + R"("})");
  }
  // One batch for each round, since batches_ is not cleared either.
  EXPECT_EQ(batches_.size(), 2u);
}

TEST_F(Saving, EntryWithNothingToChangeWritesNothing) {
  // A flag that the kind does not allow is tidied away, which leaves nothing to save.
  auto saved = write(user_actor(), [&](WriteTx& tx) -> Result<Entry> {
    // A thought, the kind for which in_progress is not allowed.
    MOR_ASSIGN(Entry stored, get_entry(tx.conn, "e0"));
    Entry copy = stored;
    copy.in_progress = true;
    copy.parent_id = "e1";  // never written by a save
    return save_entry(tx, stored, copy);
  });
  ASSERT_TRUE(saved) << saved.error().display();
  EXPECT_EQ(saved->rev, 1);
  // The edited parent_id is dropped from the returned entry too, not only from the row.
  EXPECT_FALSE(saved->parent_id);
  EXPECT_EQ(count("SELECT count(*) FROM change_log"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM revisions"), 0);
  // With nothing saved, the context is not touched either, even though the actor is the user.
  EXPECT_EQ(count("SELECT last_active_at FROM contexts WHERE id = 'c1'"), 10);
  EXPECT_TRUE(batches_.empty());
}

// A saved thought also touches its context: updated_at moves for both actors, last_active_at only
// for the user.
TEST_F(Saving, EntrySaveWritesRevisionAndTouchesTheContext) {
  struct Case {
    Actor actor;
    int64_t last_active_at;
  };
  const Case cases[] = {{user_actor(), kNow}, {assistant(), 10}};
  // Counts across both rounds, because e1 is not reset: the saves take it from 1 to 2, then to 3.
  int64_t rev = 1;
  for (const auto& c : cases) {
    must_exec(db(), "UPDATE contexts SET last_active_at = 10, updated_at = 10 WHERE id = 'c1'");
    must_exec(db(), "DELETE FROM change_log");
    auto saved = write(c.actor, [&](WriteTx& tx) -> Result<Entry> {
      MOR_ASSIGN(Entry stored, get_entry(tx.conn, "e1"));
      Entry copy = stored;
      // Uses rev before it is raised, so "shipped 1" is stored at rev 2 and "shipped 2" at rev 3.
      // In the second round the state is already resolved, and this body is the only real change.
      copy.body = "shipped " + std::to_string(rev);
      copy.state = EntryState::Resolved;
      copy.in_progress = true;  // not allowed once resolved
      return save_entry(tx, stored, copy);
    });
    ASSERT_TRUE(saved) << saved.error().display();
    ++rev;
    EXPECT_EQ(saved->rev, rev);
    EXPECT_EQ(saved->resolved_at, std::optional<int64_t>(kNow));
    EXPECT_FALSE(saved->in_progress);
    EXPECT_EQ(query_text(db(), "SELECT body || '|' || state || '|' || resolved_at || '|' || in_progress || '|' || rev "
                               "FROM entries WHERE id = 'e1'"),
              "shipped " + std::to_string(rev - 1) + "|resolved|50000|0|" + std::to_string(rev));
    // The thought is logged before its context. The context appears at rev 4 because a touch logs
    // it without raising its rev.
    EXPECT_EQ(query_text(db(), "SELECT group_concat(entity_type || ' ' || rev, ', ') FROM "
                               "(SELECT * FROM change_log ORDER BY seq)"),
              "entry " + std::to_string(rev) + ", context 4");
    EXPECT_EQ(count("SELECT last_active_at FROM contexts WHERE id = 'c1'"), c.last_active_at);
    EXPECT_EQ(count("SELECT updated_at FROM contexts WHERE id = 'c1'"), kNow);
    EXPECT_EQ(count("SELECT rev FROM contexts WHERE id = 'c1'"), 4);
  }
  // Both saves happen at the same clock time, yet each leaves its own revision.
  EXPECT_EQ(count("SELECT count(*) FROM revisions WHERE entity_id = 'e1'"), 2);

  // Back to open clears the resolution time.
  auto reopened = write(user_actor(), [&](WriteTx& tx) -> Result<Entry> {
    MOR_ASSIGN(Entry stored, get_entry(tx.conn, "e1"));
    Entry copy = stored;
    copy.state = EntryState::Open;
    return save_entry(tx, stored, copy);
  });
  ASSERT_TRUE(reopened);
  // The copy still carried the old time; the save derives resolved_at from the state and clears
  // it.
  EXPECT_FALSE(reopened->resolved_at);
  EXPECT_EQ(count("SELECT resolved_at IS NULL FROM entries WHERE id = 'e1'"), 1);
}

// A touch needs a live context. A deleted one is reported as Db, not NotFound, and fails the
// transaction it is part of.
TEST_F(Saving, TouchingADeletedContextFailsTheWrite) {
  auto touched = write(user_actor(), [&](WriteTx& tx) -> Status { return touch_context(tx, "gone"); });
  ASSERT_FALSE(touched);
  EXPECT_EQ(touched.error().kind(), ErrorKind::Db);

  // A thought still live in a deleted context cannot be saved: nothing of the save remains.
  auto saved = write(user_actor(), [&](WriteTx& tx) -> Result<Entry> {
    // This load succeeds because the thought itself is not deleted; the deleted context stops the
    // write only later, in the save.
    MOR_ASSIGN(Entry stored, get_entry(tx.conn, "eg"));
    Entry copy = stored;
    copy.body = "changed";
    return save_entry(tx, stored, copy);
  });
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().kind(), ErrorKind::Db);
  // The old body shows that the transaction was rolled back, not merely that an error was
  // returned.
  EXPECT_EQ(query_text(db(), "SELECT body FROM entries WHERE id = 'eg'"), "orphan");
  EXPECT_EQ(count("SELECT count(*) FROM change_log") + count("SELECT count(*) FROM revisions"), 0);
  EXPECT_TRUE(batches_.empty());
}

// Positions start as 0, 5, 5 and a deleted 9. Placing gives each note its index in the list, so
// gaps and ties disappear.
TEST_F(Saving, PlacingNotesWritesOnlyThoseOutOfPlace) {
  must_exec(db(), R"(
    INSERT INTO explorations(id, created_at, updated_at) VALUES ('x1', 1, 1);
    INSERT INTO exploration_notes(id, exploration_id, position, created_at, updated_at) VALUES
      ('a', 'x1', 0, 1, 1), ('b', 'x1', 5, 2, 2), ('c', 'x1', 5, 3, 3), ('d', 'x1', 9, 4, 4);
    UPDATE exploration_notes SET deleted_at = 7 WHERE id = 'd';
  )");
  auto placed = write(user_actor(), [&](WriteTx& tx) -> Status {
    MOR_ASSIGN(auto level, load_sibling_notes(tx.conn, "x1", std::nullopt));
    // The deleted note d is left out of the level and so takes up no index.
    EXPECT_EQ(level.size(), 3u);
    std::swap(level[1], level[2]);  // a, c, b
    return place_note(tx, std::nullopt, level);
  });
  ASSERT_TRUE(placed) << placed.error().display();
  // a already sits at 0 and keeps rev 1; c goes from 5 to 1 and b from 5 to 2, each gaining one
  // rev.
  EXPECT_EQ(query_text(db(), "SELECT group_concat(id || position || '/' || rev, ' ') FROM "
                             "(SELECT * FROM exploration_notes WHERE deleted_at IS NULL ORDER BY position)"),
            "a0/1 c1/2 b2/2");
  // The log names only the two moved notes, in list order.
  EXPECT_EQ(query_text(db(), "SELECT group_concat(entity_id || ' ' || rev, ', ') FROM change_log"), "c 2, b 2");
}

// Covers how the readers tell live, deleted and missing rows apart.
TEST_F(Saving, NotebookAndNoteReaders) {
  must_exec(db(), R"(
    INSERT INTO explorations(id, created_at, updated_at, rev) VALUES ('x1', 1, 1, 3), ('x2', 1, 1, 6);
    UPDATE explorations SET deleted_at = 9 WHERE id = 'x2';
    INSERT INTO exploration_notes(id, exploration_id, title, position, created_at, updated_at, origin_kind)
      VALUES ('n1', 'x1', 'Top', 0, 1, 1, 'robot');
    INSERT INTO exploration_notes(id, exploration_id, parent_id, position, created_at, updated_at, deleted_at)
      VALUES ('n2', 'x1', 'n1', 0, 1, 1, 4);
  )");
  auto& conn = db();
  auto n1 = load_note(conn, "n1");
  ASSERT_TRUE(n1);
  EXPECT_EQ(n1->title, "Top");
  EXPECT_FALSE(n1->parent_id);
  // The stored origin 'robot' is read as Integration, as it is for a revision's actor.
  EXPECT_EQ(n1->origin.kind, ActorKind::Integration);
  // A deleted note reads the same as a missing one.
  EXPECT_EQ(load_note(conn, "n2").error().display(), "not found: note n2");
  // The only child of n1 is deleted, which gives an empty level rather than an error.
  EXPECT_TRUE(load_sibling_notes(conn, "x1", std::string("n1"))->empty());
  EXPECT_TRUE(ensure_notebook_live(conn, "x1"));
  // Unlike notes, a deleted notebook gets its own message, apart from the one for an unknown id.
  EXPECT_EQ(ensure_notebook_live(conn, "x2").error().display(),
            "invalid input: this notebook was deleted: restore it from Recently deleted");
  EXPECT_EQ(ensure_notebook_live(conn, "x9").error().display(), "not found: notebook x9");
  // The rev can be read even for a deleted notebook; only a missing row fails, and then as Db.
  EXPECT_EQ(*notebook_rev(conn, "x2"), 6);
  EXPECT_EQ(notebook_rev(conn, "x9").error().kind(), ErrorKind::Db);
}

}  // namespace
}  // namespace mor
