/*
 * Runs update_entry against six seeded thoughts, each at rev 2, and checks both the returned entry
 * and the row left in the database. The tests cover a change of kind, edits that change nothing,
 * the revision check, a thought moved to another context, and refused input. Because the seed
 * gives rev 2, a reading of 3 means one write reached that thought.
 */
#include <gtest/gtest.h>

#include "core/services/thoughts/thought_fixture.h"
#include "core/services/thoughts/thought_operations.h"

namespace mor {
namespace {

using testing::must_exec;

class EditingThoughts : public testing::ThoughtTest {
 protected:
  void SetUp() override {
    ThoughtTest::SetUp();
    // Each row holds one condition an edit has to respect: 'done' is resolved at 20, 'busy' is in
    // progress, 'given-up' is dropped, 'noted' is considered, 'away' was moved to c2 at 30, and
    // 'shelved' sits in c-old.
    must_exec(db(), R"(
      INSERT INTO entries(id, context_id, kind, body, state, resolved_at, in_progress, considered, moved_to, moved_at,
                          created_at, updated_at, rev) VALUES
        ('done', 'c1', 'action', 'ship it', 'resolved', 20, 0, 0, NULL, NULL, 5, 20, 2),
        ('busy', 'c1', 'action', 'build it', 'open', NULL, 1, 0, NULL, NULL, 5, 5, 2),
        ('given-up', 'c1', 'decision', 'use files', 'dropped', 20, 0, 0, NULL, NULL, 5, 20, 2),
        ('noted', 'c1', 'thought', 'dark theme', 'open', NULL, 0, 1, NULL, NULL, 5, 5, 2),
        ('away', 'c1', 'question', 'where?', 'open', NULL, 0, 0, 'c2', 30, 5, 30, 2),
        ('shelved', 'c-old', 'thought', 'kept', 'open', NULL, 0, 0, NULL, NULL, 5, 5, 2);
    )");
    remember_rows();
  }
};

// update_entry itself only puts the state back to Open when the new kind cannot take it; the
// emptied resolved_at and the zeroed flags come from the save behind it. So 'done' loses both
// resolved and its time 20, while 'given-up' keeps dropped and 20.
TEST_F(EditingThoughts, AKindChangeKeepsOnlyTheStateAndFlagsTheNewKindAllows) {
  struct Case {
    std::string id;
    EntryKind kind;
    std::string expected;  // kind state resolved_at in_progress considered rev
  };
  const Case cases[] = {
      {"done", EntryKind::Thought, "thought open - 0 0 3"},
      {"given-up", EntryKind::Question, "question dropped 20 0 0 3"},
      {"busy", EntryKind::Question, "question open - 0 0 3"},
      {"noted", EntryKind::Observation, "observation open - 0 1 3"},
  };
  for (const Case& c : cases) {
    auto edited = update_entry(vault_, c.id, EntryPatch{.kind = c.kind});
    ASSERT_TRUE(edited) << c.id << ": " << edited.error().display();
    EXPECT_EQ(entry_row(c.id, "kind || ' ' || state || ' ' || coalesce(resolved_at, '-') || ' ' || in_progress || "
                              "' ' || considered || ' ' || rev"),
              c.expected)
        << c.id;
    EXPECT_EQ(edited->rev, 3) << c.id;
    // A lone '-' in the expected text stands for no resolved_at, so the returned entry must carry
    // a time just for 'given-up'.
    EXPECT_EQ(edited->resolved_at.has_value(), c.expected.find(" - ") == std::string::npos) << c.id;
  }
  // The observation taken into account loses the mark once it becomes an insight.
  ASSERT_TRUE(update_entry(vault_, "noted", EntryPatch{.kind = EntryKind::Insight}));
  EXPECT_EQ(entry_row("noted", "kind || ' ' || considered || ' ' || rev"), "insight 0 4");
}

TEST_F(EditingThoughts, AnEmptyPatchOrTheSameWordsWriteNothing) {
  auto same = update_entry(vault_, "done", EntryPatch{});
  ASSERT_TRUE(same) << same.error().display();
  EXPECT_EQ(same->rev, 2);
  EXPECT_EQ(same->updated_at, 20);
  // Fields that are given but equal to the stored ones count as no change, the same as fields left
  // out.
  ASSERT_TRUE(update_entry(vault_, "done", EntryPatch{.body = "ship it", .kind = EntryKind::Action}));
  expect_nothing_written();
}

TEST_F(EditingThoughts, AnEditFromAnOlderRevisionIsAConflict) {
  auto edited = update_entry(vault_, "busy", EntryPatch{.body = "build it now", .expected_rev = 2});
  ASSERT_TRUE(edited) << edited.error().display();
  EXPECT_EQ(edited->rev, 3);
  EXPECT_EQ(edited->body, "build it now");
  EXPECT_EQ(trail(), "entry put 3, context put 3");
  const int64_t after = stored_rows();

  // The first edit moved the stored rev to 3, so an editor still holding 2 is refused before its
  // words are applied.
  auto stale = update_entry(vault_, "busy", EntryPatch{.body = "build it later", .expected_rev = 2});
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().code(), "conflict");
  EXPECT_EQ(stale.error().display(), "conflict: thought changed (have rev 2, stored rev 3)");
  EXPECT_EQ(stored_rows(), after);
  EXPECT_EQ(entry_row("busy", "body"), "build it now");
}

TEST_F(EditingThoughts, AMovedThoughtTakesNewWordsButNotAnotherKind) {
  // The rationale is set on the working copy before the kind is refused, but the refusal returns
  // ahead of save_entry, so neither part is stored.
  auto moved_kind = update_entry(vault_, "away", EntryPatch{.rationale = "why not", .kind = EntryKind::Action});
  ASSERT_FALSE(moved_kind);
  EXPECT_EQ(moved_kind.error().display(),
            "invalid input: this thought was moved to another context; restore it here first");
  expect_nothing_written();

  // Naming the kind the thought already has skips the moved check, and moved_to stays c2.
  auto reworded = update_entry(vault_, "away", EntryPatch{.rationale = "why not", .kind = EntryKind::Question});
  ASSERT_TRUE(reworded) << reworded.error().display();
  EXPECT_EQ(entry_row("away", "kind || ' ' || rationale || ' ' || moved_to || ' ' || rev"), "question why not c2 3");
}

TEST_F(EditingThoughts, RefusalsWriteNothing) {
  auto missing = update_entry(vault_, "missing", EntryPatch{.body = "words"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "not found: entry missing");
  // The no-break space counts as white space too, so this body trims to nothing.
  auto blank = update_entry(vault_, "done", EntryPatch{.body = " \t\u00a0"});
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().display(), "invalid input: an entry needs some text");
  expect_nothing_written();

  // A thought of an archived context can still be edited, and touches that context.
  ASSERT_TRUE(update_entry(vault_, "shelved", EntryPatch{.body = "kept, and more"}));
  EXPECT_EQ(count("SELECT last_active_at FROM contexts WHERE id = 'c-old'"), kNow);
}

}  // namespace
}  // namespace mor
