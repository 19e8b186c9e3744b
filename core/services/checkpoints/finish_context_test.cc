/*
 * Runs finishing, reopening and field restoring against a real database, then counts rows to prove
 * what was and was not written. States the services would not produce by themselves are set up
 * with direct SQL, which raises no revision number and adds no change_log row. The restore tests
 * move the clock override between steps so that checkpoints and revisions have a known order in
 * time.
 */
#include "core/services/checkpoints/finish_context.h"

#include <gtest/gtest.h>

#include "core/services/checkpoints/checkpoint_fixture.h"
#include "core/services/checkpoints/checkpoints_read.h"
#include "core/services/checkpoints/restore_fields.h"
#include "core/services/contexts/context_operations.h"

namespace mor::testing {
namespace {

class FinishContextTest : public CheckpointTest {
 protected:
  int64_t complete_checkpoints() { return count("SELECT count(*) FROM checkpoints WHERE kind = 'complete'"); }
  int64_t change_rows() { return count("SELECT count(*) FROM change_log"); }
};

TEST_F(FinishContextTest, KeepsTheOutcomeUnlessGivenAndAlwaysClosesWithACheckpoint) {
  must_exec(db(), "UPDATE contexts SET outcome = 'a dry dock' WHERE id = 'c'");
  auto done = finish_context(vault_, "c", {Finished::Completed, std::nullopt, std::nullopt});
  ASSERT_TRUE(done) << done.error().display();
  EXPECT_EQ(done->finished, Finished::Completed);
  EXPECT_EQ(done->outcome, "a dry dock");
  // The fixture's context starts at rev 1 and the SQL update leaves it there, so the finish is the
  // one save that counts.
  EXPECT_EQ(done->rev, 2);
  EXPECT_EQ(complete_checkpoints(), 1);
  auto latest = load_latest_checkpoint(db(), "c");
  ASSERT_TRUE(latest && *latest);
  EXPECT_EQ((*latest)->note, "");
  EXPECT_EQ((*latest)->snapshot.context.finished, Finished::Completed);

  // The same finish again changes no field but still closes with a checkpoint.
  auto again = finish_context(vault_, "c", {Finished::Completed, "a dry dock", "second close"});
  ASSERT_TRUE(again);
  // Both given values equal the stored ones, so the save writes nothing and rev stays 2, while the
  // checkpoint count still goes from 1 to 2.
  EXPECT_EQ(again->rev, 2);
  EXPECT_EQ(complete_checkpoints(), 2);

  // Finishing an already finished context replaces how it ended, and the empty outcome overwrites
  // 'a dry dock' where an absent one would have kept it.
  auto emptied = finish_context(vault_, "c", {Finished::Abandoned, "", std::nullopt});
  ASSERT_TRUE(emptied);
  EXPECT_EQ(emptied->finished, Finished::Abandoned);
  EXPECT_EQ(emptied->outcome, "");
  EXPECT_EQ(complete_checkpoints(), 3);
}

TEST_F(FinishContextTest, ReopeningKeepsOutcomeAndCheckpointsAndWritesNothingWhenNotFinished) {
  // Taken as a baseline, so the check does not depend on how many rows the fixture itself logged.
  const int64_t before = change_rows();
  auto untouched = reopen_context(vault_, "c");
  ASSERT_TRUE(untouched) << untouched.error().display();
  EXPECT_EQ(untouched->rev, 1);
  EXPECT_EQ(change_rows(), before);
  EXPECT_TRUE(batches_.empty());

  ASSERT_TRUE(finish_context(vault_, "c", {Finished::Completed, "shipped", std::nullopt}));
  auto reopened = reopen_context(vault_, "c");
  ASSERT_TRUE(reopened);
  EXPECT_FALSE(reopened->finished);
  EXPECT_EQ(reopened->outcome, "shipped");
  // The one checkpoint is the one finishing made: reopening neither removes it nor adds another.
  EXPECT_EQ(count("SELECT count(*) FROM checkpoints"), 1);
}

TEST_F(FinishContextTest, AnUnreadableLatestCheckpointDoesNotKeepTheContextFromFinishing) {
  // The same damaged row makes build_resume_brief fail; finishing has to get past it. Anything
  // printed to stderr on the way is captured and dropped.
  add_damaged_checkpoint("broken", 10);
  ::testing::internal::CaptureStderr();
  auto done = finish_context(vault_, "c", {Finished::Completed, std::nullopt, std::nullopt});
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(done) << done.error().display();
  EXPECT_EQ(complete_checkpoints(), 1);
}

TEST_F(FinishContextTest, MissingContextsAreNotFoundAndNothingStays) {
  auto done = finish_context(vault_, "nowhere", {Finished::Completed, std::nullopt, std::nullopt});
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().kind(), ErrorKind::NotFound);
  // Loading the context is the first step of the transaction, so the error leaves it before a
  // checkpoint is made.
  EXPECT_EQ(count("SELECT count(*) FROM checkpoints"), 0);
}

// Creates its contexts through create_context instead of using the fixture's row, so each one
// starts with the history that the service writes.
class RestoreFieldsTest : public CheckpointTest {
 protected:
  Context make_context() {
    auto c = create_context(vault_, NewContext{"Lighthouse"});
    EXPECT_TRUE(c) << c.error().display();
    return *c;
  }
  int64_t revisions(const std::string& id) {
    return count("SELECT count(*) FROM revisions WHERE entity_id = '" + id + "'");
  }
};

TEST_F(RestoreFieldsTest, NoFieldsAddsOnlyThePendingRevision) {
  Context c = make_context();
  auto k = checkpoint_at(kNow, "", CheckpointKind::Manual, c.id);
  ASSERT_TRUE(k);
  // Counted before the direct update, so the difference at the end is what the restore alone
  // added.
  const int64_t before = revisions(c.id);
  // A change the latest revision does not hold (as a coalesced autosave leaves).
  must_exec(db(), "UPDATE contexts SET scratchpad = 'lamp oil' WHERE id = '" + c.id + "'");
  auto restored = restore_checkpoint_fields(vault_, k->id, {});
  ASSERT_TRUE(restored) << restored.error().display();
  EXPECT_EQ(restored->scratchpad, "lamp oil");
  // With no fields to copy, the changed context equals the stored one and the save does nothing.
  // The one extra revision comes from the step before it, which keeps the scratchpad text no
  // revision held yet.
  EXPECT_EQ(restored->rev, c.rev);
  EXPECT_EQ(revisions(c.id), before + 1);
  EXPECT_EQ(count("SELECT count(*) FROM change_log WHERE entity_type = 'context'"), 1);  // the creation only
}

TEST_F(RestoreFieldsTest, PutsChosenFieldsBackAndTheHistoryKeepsTheReplacedValues) {
  Context c = make_context();
  ASSERT_TRUE(autosave_context(vault_, c.id, ContextPatch{.current_state = "lit", .next_action = "wind clock"}, true));
  // This checkpoint holds "lit" and "wind clock". The autosave at kNow + 2 then replaces both and
  // sets a description, and the restore at kNow + 3 asks for the first two only.
  auto k = checkpoint_at(kNow + 1, "", CheckpointKind::Manual, c.id);
  ASSERT_TRUE(k);
  vault_.shared->clock_override = kNow + 2;
  ASSERT_TRUE(autosave_context(vault_, c.id,
                               ContextPatch{.description = "on the cape", .current_state = "dark", .next_action = ""},
                               false));
  vault_.shared->clock_override = kNow + 3;
  const RestorableField fields[] = {RestorableField::CurrentState, RestorableField::NextAction};
  auto restored = restore_checkpoint_fields(vault_, k->id, fields);
  ASSERT_TRUE(restored) << restored.error().display();
  EXPECT_EQ(restored->current_state, "lit");
  EXPECT_EQ(restored->next_action, "wind clock");
  // The description was set after the checkpoint and was not chosen, so it must survive the
  // restore.
  EXPECT_EQ(restored->description, "on the cape");
  // The replaced state stays in the history, and is not stored a second time.
  EXPECT_EQ(count("SELECT count(*) FROM revisions WHERE entity_id = '" + c.id +
                  "' AND json_extract(data, '$.current_state') = 'dark'"),
            1);
  // The newest revision must hold the restored value; rev decides between revisions with the same
  // created_at.
  EXPECT_EQ(text("SELECT json_extract(data, '$.current_state') FROM revisions WHERE entity_id = '" + c.id +
                 "' ORDER BY created_at DESC, rev DESC LIMIT 1"),
            "lit");
}

TEST_F(RestoreFieldsTest, UnknownOrDeletedCheckpointsAreNotFound) {
  Context c = make_context();
  auto k = checkpoint_at(kNow, "", CheckpointKind::Manual, c.id);
  ASSERT_TRUE(k);
  // Without a WHERE clause this marks every checkpoint deleted, so the loop can expect the same
  // answer for a deleted id as for an unknown one.
  must_exec(db(), "UPDATE checkpoints SET deleted_at = 9, updated_at = 9");
  for (const std::string& id : {std::string("nowhere"), k->id}) {
    auto r = restore_checkpoint_fields(vault_, id, {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "checkpoint " + id);
  }
}

}  // namespace
}  // namespace mor::testing
