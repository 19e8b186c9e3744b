/*
 * Runs autosaves and deletions of contexts against a real test vault and checks three things: the
 * returned context, the rows left in the database, and the batches_ the fixture gathers. The
 * autosave fixture creates one context at a set clock and moves that clock by hand with every
 * save, so the two-minute window is exact. The deletion fixture fills its tables by SQL, which
 * leaves change_log empty, and then deletes inside a write of its own.
 */
#include <gtest/gtest.h>

#include "core/records/context_json.h"
#include "core/services/contexts/context_lists.h"
#include "core/services/contexts/context_operations.h"
#include "core/services/contexts/delete_context.h"
#include "core/testing/vault_test.h"
#include "core/vault/write_tx.h"

namespace mor {
namespace {

using testing::must_exec;

// Holds one context, "Plan", made by the user at kStart with rev 1, one change row and one
// revision. The counts in the tests below include those.
class Autosaving : public testing::VaultTest {
 protected:
  void SetUp() override {
    VaultTest::SetUp();
    // Set before the context is created, so its first revision is dated kStart and the window is
    // measured from there.
    vault_.shared->clock_override = kStart;
    auto made = create_context(vault_, NewContext{"Plan"});
    ASSERT_TRUE(made) << made.error().display();
    id_ = made->id;
    // Drops the batch of the creation, so that batches_ holds only what a test's own saves cause.
    batches_.clear();
  }

  // The clock stays at `at` after the call; a later save without a new time would run at the same
  // moment.
  Result<Context> save(const ContextPatch& patch, bool settle, int64_t at) {
    vault_.shared->clock_override = at;
    return autosave_context(vault_, id_, patch, settle);
  }
  static ContextPatch state(std::string text) {
    ContextPatch p;
    p.current_state = std::move(text);
    return p;
  }
  int64_t revisions() { return count("SELECT count(*) FROM revisions WHERE entity_id = '" + id_ + "'"); }
  // rowid settles the order of revisions made in the same millisecond.
  std::string latest_revision_state() {
    return text("SELECT json_extract(data, '$.current_state') FROM revisions WHERE entity_id = '" + id_ +
                "' ORDER BY created_at DESC, rowid DESC LIMIT 1");
  }

  static constexpr int64_t kStart = 1'000'000;
  std::string id_;
};

// Walks one context through five saves. The row takes every text and rev goes up each time, while
// revisions grow only at the first and the settled save: 1 from the creation, then 2, 2, 3, 3, 3.
TEST_F(Autosaving, TypingLeavesARevisionPerPauseNotPerKeystroke) {
  // The first revision is older than the two-minute window.
  const int64_t t1 = kStart + 200'000;
  // One save and what must hold after it: the row's new rev and the total number of revisions, the
  // creation's included.
  struct Step {
    std::string text;
    bool settle;
    int64_t at;
    int64_t rev, revisions;
  };
  const Step steps[] = {
      {"draft", false, t1, 2, 2},                  // outside the window: a revision
      {"draft more", false, t1 + 30'000, 3, 2},    // 30 s later, unsettled: folded
      {"draft more.", true, t1 + 31'000, 4, 3},    // settled: a revision matching the row
      {"typo", false, t1 + 32'000, 5, 3},          // folded again
      {"draft more.", false, t1 + 400'000, 6, 3},  // equal to the latest revision: row only
  };
  for (const auto& s : steps) {
    auto saved = save(state(s.text), s.settle, s.at);
    ASSERT_TRUE(saved) << saved.error().display();
    EXPECT_EQ(saved->rev, s.rev) << s.text;
    EXPECT_EQ(saved->current_state, s.text);
    EXPECT_EQ(saved->updated_at, s.at);
    EXPECT_EQ(saved->last_active_at, s.at);
    EXPECT_EQ(revisions(), s.revisions) << s.text;
  }
  // Folding "typo" left the latest revision as it was. Had it taken over the new text, the last
  // save would have differed from it and, being outside the window, added a fourth revision.
  EXPECT_EQ(latest_revision_state(), "draft more.");
  // One put from the creation and five from the saves; folding spares a revision, not a change
  // row.
  EXPECT_EQ(count("SELECT count(*) FROM change_log WHERE entity_type = 'context' AND op = 'put'"), 6);
  EXPECT_EQ(batches_.size(), 5u);
}

// Four saves: an empty patch and one equal to the stored values after trimming, each unsettled and
// settled. Settling alone must not force a write.
TEST_F(Autosaving, SavesThatChangeNothingWriteNothing) {
  ContextPatch same;
  // Trimmed to "Plan" before it is compared, so the spaces do not count as a change.
  same.title = "  Plan ";
  same.description = "";
  for (const ContextPatch& patch : {ContextPatch{}, same}) {
    for (bool settle : {false, true}) {
      auto saved = save(patch, settle, kStart + 500'000);
      ASSERT_TRUE(saved) << saved.error().display();
      EXPECT_EQ(saved->rev, 1);
      // The clock stands 500 seconds later, so an unchanged updated_at shows that the row was not
      // touched.
      EXPECT_EQ(saved->updated_at, kStart);
    }
  }
  EXPECT_EQ(count("SELECT count(*) FROM change_log"), 1);
  EXPECT_EQ(revisions(), 1);
  EXPECT_TRUE(batches_.empty());
}

// Each refusal is tried with settle on, and the row, change log and revisions are compared with
// their state after SetUp. A save with the right rev then shows that the check lets current edits
// through.
TEST_F(Autosaving, RefusalsHaveTheirTextsAndWriteNothing) {
  ContextPatch blank;
  // A space, an ideographic space and a tab: the trimming has to know Unicode white space, not
  // only ASCII.
  blank.title = " \u3000\t";
  ContextPatch stale = state("lost?");
  stale.expected_rev = 0;
  struct Case {
    std::string id;
    ContextPatch patch;
    ErrorKind kind;
    std::string text;
  };
  const Case cases[] = {
      {id_, blank, ErrorKind::Invalid, "a context needs a title"},
      {id_, stale, ErrorKind::Conflict, "context changed (have rev 0, stored rev 1)"},
      {"nobody", state("x"), ErrorKind::NotFound, "context nobody"},
  };
  for (const auto& c : cases) {
    auto refused = autosave_context(vault_, c.id, c.patch, true);
    ASSERT_FALSE(refused) << c.text;
    EXPECT_EQ(refused.error().kind(), c.kind);
    EXPECT_EQ(refused.error().text(), c.text);
  }
  // The empty part between the bars is current_state: "lost?" never reached the row.
  EXPECT_EQ(text("SELECT title || '|' || current_state || '|' || rev FROM contexts"), "Plan||1");
  EXPECT_EQ(count("SELECT count(*) FROM change_log"), 1);
  EXPECT_EQ(revisions(), 1);
  EXPECT_TRUE(batches_.empty());

  // Stored rev is still 1 after the refusals, so expecting 1 passes and the save gives rev 2.
  ContextPatch current = state("kept");
  current.expected_rev = 1;
  current.title = "  Plan B ";
  auto saved = save(current, true, kStart + 1);
  ASSERT_TRUE(saved) << saved.error().display();
  EXPECT_EQ(saved->title, "Plan B");
  EXPECT_EQ(saved->rev, 2);
}

// last_active_at follows the user only, while rev and updated_at move for any actor. The save
// comes 10 ms after the creation and is unsettled, so time alone would have folded it.
TEST_F(Autosaving, AnAssistantsSaveKeepsLastActive) {
  vault_.shared->clock_override = kStart + 10;
  auto saved = autosave_context(assistant(), id_, state("from the assistant"), false);
  ASSERT_TRUE(saved) << saved.error().display();
  EXPECT_EQ(saved->rev, 2);
  EXPECT_EQ(saved->updated_at, kStart + 10);
  EXPECT_EQ(saved->last_active_at, kStart);
  // Another actor's latest revision is never folded into.
  EXPECT_EQ(revisions(), 2);
}

TEST_F(Autosaving, ArchivedAndFinishedContextsAreSavedAndStayWhereTheyAre) {
  // Written past the services, so rev and the change log do not move.
  must_exec(db(), "UPDATE contexts SET archived_at = 7, finished = 'completed'");
  auto saved = save(state("notes after the end"), true, kStart + 5);
  ASSERT_TRUE(saved) << saved.error().display();
  EXPECT_EQ(saved->archived_at, 7);
  EXPECT_EQ(saved->finished, Finished::Completed);
  auto got = get_context(vault_, id_);
  ASSERT_TRUE(got);
  // The save returns its edited copy without reading it back; comparing the whole JSON with a
  // fresh load proves that the copy and the row agree.
  EXPECT_EQ(serialize_context(*got).dump(), serialize_context(*saved).dump());
  EXPECT_EQ(get_context(vault_, "nobody").error().text(), "context nobody");
}

// Three live thoughts and one deleted earlier, one reference, two checkpoints.
class DeletingContexts : public testing::VaultTest {
 protected:
  void SetUp() override {
    VaultTest::SetUp();
    // The revs differ on purpose (3 for the context, 2 for e1, 1 for the others), so a change row
    // with the wrong rev shows up. e-other belongs to another context and must survive.
    must_exec(db(), R"(
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, rev) VALUES ('c', 'Doomed', 1, 1, 1, 3);
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('other', 'Other', 1, 1, 1);
      INSERT INTO entries(id, context_id, kind, body, created_at, updated_at, rev) VALUES
        ('e1', 'c', 'thought', 'one', 1, 1, 2), ('e2', 'c', 'question', 'two', 2, 2, 1),
        ('e3', 'c', 'action', 'three', 3, 3, 1), ('e-old', 'c', 'thought', 'gone', 1, 1, 1),
        ('e-other', 'other', 'thought', 'stays', 1, 1, 1);
      UPDATE entries SET deleted_at = 40 WHERE id = 'e-old';
      INSERT INTO refs(id, context_id, kind, title, locator, created_at, updated_at)
        VALUES ('r1', 'c', 'url', 'Site', 'https://example.test', 1, 1);
      INSERT INTO checkpoints(id, context_id, kind, note, snapshot, snapshot_version, created_at, updated_at) VALUES
        ('k1', 'c', 'manual', 'a', '{}', 1, 1, 1), ('k2', 'c', 'manual', 'b', '{}', 1, 2, 2);
    )");
  }
  Status remove(std::string_view id) {
    return write_tx(vault_, [&](WriteTx& tx) { return delete_context(tx, id); });
  }
};

// Deletes once and checks the order of the change rows, their revs, the shared deletion time and
// the rows that must stay untouched.
TEST_F(DeletingContexts, EverythingLiveInItGetsOneTombstoneAndAChangeRow) {
  ASSERT_TRUE(remove("c"));
  // Thoughts, references, checkpoints, then the context; within one table the database's order.
  EXPECT_EQ(text("SELECT group_concat(entity_type, ' ') FROM (SELECT * FROM change_log ORDER BY seq)"),
            "entry entry entry ref checkpoint checkpoint context");
  // Sorted by id here, because the order within one table is not fixed.
  EXPECT_EQ(text("SELECT group_concat(entity_id || ' ' || op || ' ' || rev, ', ') "
                 "FROM (SELECT * FROM change_log ORDER BY entity_id)"),
            "c delete 3, e1 delete 2, e2 delete 1, e3 delete 1, k1 delete 1, k2 delete 1, r1 delete 1");
  // e-old is left out: its earlier time, 40, would make a second distinct value.
  EXPECT_EQ(count("SELECT count(DISTINCT deleted_at) FROM (SELECT deleted_at FROM entries WHERE id <> 'e-old' AND "
                  "context_id = 'c' UNION ALL SELECT deleted_at FROM refs UNION ALL SELECT deleted_at FROM checkpoints "
                  "UNION ALL SELECT deleted_at FROM contexts WHERE id = 'c')"),
            1);
  EXPECT_EQ(count("SELECT deleted_at FROM contexts WHERE id = 'c'"), kNow);
  EXPECT_EQ(count("SELECT deleted_at FROM entries WHERE id = 'e-old'"), 40);
  EXPECT_EQ(count("SELECT count(*) FROM entries WHERE id = 'e-other' AND deleted_at IS NULL"), 1);
  EXPECT_EQ(count("SELECT rev FROM contexts WHERE id = 'c'"), 3);
  ASSERT_EQ(batches_.size(), 1u);
  // The tombstoned context counts as missing, so a second deletion is refused.
  EXPECT_EQ(remove("c").error().text(), "context c");
}

// Runs once with a live sub-context and once with an archived one, replacing the row "sub" between
// rounds.
TEST_F(DeletingContexts, ALiveOrArchivedSubContextRefusesIt) {
  for (const char* archived : {"NULL", "9"}) {
    must_exec(db(), std::string("DELETE FROM contexts WHERE id = 'sub'; INSERT INTO contexts(id, parent_id, title, "
                                "last_active_at, created_at, updated_at, archived_at) VALUES ('sub', 'c', 'Sub', 1, 1, "
                                "1, ") + archived + ")");
    auto refused = remove("c");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::Invalid);
    EXPECT_EQ(refused.error().text(), "move or delete its sub-contexts first");
    EXPECT_EQ(count("SELECT count(*) FROM change_log"), 0);
    // e1, e2, e3 and e-other; e-old was already deleted. The refusal comes before any thought gets
    // its tombstone.
    EXPECT_EQ(count("SELECT count(*) FROM entries WHERE deleted_at IS NULL"), 4);
  }
  // A sub-context in the trash no longer holds it back.
  must_exec(db(), "UPDATE contexts SET deleted_at = 3 WHERE id = 'sub'");
  EXPECT_TRUE(remove("c"));
}

}  // namespace
}  // namespace mor
