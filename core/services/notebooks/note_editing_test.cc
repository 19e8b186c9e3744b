/*
 * Checks how notes are added and saved, and when a save also keeps a revision. A note's own rev
 * goes up with each change to its text, while revisions are kept copies that follow rules of their
 * own: a settled save, an autosave long enough after the latest copy, or a change of writer. The
 * tests move the clock by hand, save through the service and then read the tables with SQL.
 * Refused and empty saves are checked by what they leave untouched, such as the stored row, the
 * change log and the count of written rows.
 */
#include <gtest/gtest.h>

#include "core/services/notebooks/notebook_test.h"

namespace mor {
namespace {

using testing::must_exec;
using testing::refusal;

// Each test starts with a notebook holding one note, which has an empty title and body, rev 1 and
// a single revision made at kNow.
class EditingNotes : public testing::NotebookTest {
 protected:
  // The base set-up has to run first, since the notebook is created in the vault it prepares.
  void SetUp() override {
    NotebookTest::SetUp();
    notebook_ = blank_notebook();
    first_ = first_note_of(notebook_);
  }
  // Leaving expected_rev out turns off the conflict check, so tests that are not about conflicts
  // can save in a row without tracking the rev. With settle false the save acts as an autosave.
  Result<Note> save(std::string_view id, std::optional<std::string> title, std::optional<std::string> body,
                    bool settle, std::optional<int64_t> expected_rev = std::nullopt) {
    return save_note(vault_, id, NotePatch{std::move(title), std::move(body), expected_rev}, settle);
  }
  // The note's revisions, oldest first, as "rev title|body actor@time".
  std::vector<std::string> revisions(std::string_view note_id) {
    std::vector<std::string> out;
    // Rows of the same millisecond are told apart by rowid, so the order stays that of writing
    // even when the clock has not moved.
    auto stmt = db().prepare("SELECT rev || ' ' || title || '|' || body || ' ' || actor_kind || '@' || created_at "
                             "FROM exploration_note_revisions WHERE note_id = ?1 ORDER BY created_at, rowid");
    EXPECT_TRUE(stmt);
    stmt->bind(1, note_id);
    while (*stmt->step()) out.push_back(*stmt->text(0));
    return out;
  }
  std::string stored(std::string_view note_id) {
    return text("SELECT title || '|' || body || ' rev ' || rev || ' at ' || updated_at FROM exploration_notes "
                "WHERE id = '" + std::string(note_id) + "'");
  }
  std::string notebook_;
  std::string first_;
};

// A new note takes the position after the highest live one on its level. Under p the live
// positions are 0, 1 and 7, so the new note gets 8: the gap is not filled, and the deleted note at
// 9 is ignored. A level without live notes starts at 0.
TEST_F(EditingNotes, ANewNoteGoesLastOnItsLevel) {
  must_exec(db(), R"(
    INSERT INTO explorations(id, created_at, updated_at) VALUES ('x', 1, 1);
    INSERT INTO exploration_notes(id, exploration_id, parent_id, position, created_at, updated_at) VALUES
      ('p', 'x', NULL, 0, 1, 1), ('k0', 'x', 'p', 0, 1, 1), ('k1', 'x', 'p', 1, 1, 1), ('k7', 'x', 'p', 7, 1, 1);
    INSERT INTO exploration_notes(id, exploration_id, parent_id, position, created_at, updated_at, deleted_at)
      VALUES ('k9', 'x', 'p', 9, 1, 1, 2);
  )");
  struct Case {
    std::string notebook;
    std::optional<std::string> parent;
    int64_t position;
  };
  const Case cases[] = {
      {notebook_, first_, 0},       // an empty level
      {notebook_, std::nullopt, 1},  // after the first note
      {"x", "p", 8},                // deleted notes do not count
      {"x", "k7", 0},
  };
  for (const Case& c : cases) {
    auto note = add_note(vault_, c.notebook, c.parent, "N");
    ASSERT_TRUE(note) << note.error().display();
    EXPECT_EQ(note->position, c.position) << c.parent.value_or("top");
    EXPECT_EQ(note->parent_id, c.parent);
    EXPECT_EQ(note->exploration_id, c.notebook);
  }
}

// Trimming covers Unicode spaces as well: the title is wrapped in a no-break space and an em space
// and still comes out as Plan. The note goes in with its first revision, a change-log entry and an
// event, all checked here for one call.
TEST_F(EditingNotes, ANewNoteHasItsTrimmedTitleAnEmptyBodyAndOneRevision) {
  at(60'000);
  auto note = add_note(assistant(), notebook_, std::nullopt, " \u00a0 Plan  \u2003\n");
  ASSERT_TRUE(note) << note.error().display();
  EXPECT_EQ(note->title, "Plan");
  EXPECT_EQ(note->body, "");
  EXPECT_EQ(note->rev, 1);
  EXPECT_EQ(note->created_at, 60'000);
  EXPECT_EQ(note->updated_at, 60'000);
  EXPECT_EQ(note->origin, *make_actor(ActorKind::Assistant, "Quillmate"));
  EXPECT_EQ(stored(note->id), "Plan| rev 1 at 60000");
  // The query returns the value of the IS NULL test itself, so 1 means that the column is empty.
  EXPECT_EQ(count("SELECT generated_hash IS NULL FROM exploration_notes WHERE id = '" + note->id + "'"), 1);
  EXPECT_EQ(revisions(note->id), (std::vector<std::string>{"1 Plan| assistant@60000"}));
  EXPECT_EQ(text("SELECT device_id || ' ' || actor_identity FROM exploration_note_revisions WHERE note_id = '" +
                 note->id + "'"),
            "dev Quillmate");
  EXPECT_EQ(text("SELECT entity_type || ' ' || op || ' ' || rev FROM change_log ORDER BY seq DESC LIMIT 1"),
            "exploration_note put 1");
  const ChangeEvent& event = batches_.back().events.at(0);
  EXPECT_EQ(event.entity, ChangeEntity::ExplorationNote);
  EXPECT_EQ(event.op, ChangeOp::Created);
  EXPECT_EQ(event.id, note->id);
}

TEST_F(EditingNotes, AddingUnderAMissingDeletedOrForeignParentAddsNothing) {
  must_exec(db(), R"(
    INSERT INTO explorations(id, created_at, updated_at) VALUES ('other', 1, 1);
    INSERT INTO exploration_notes(id, exploration_id, position, created_at, updated_at)
      VALUES ('elsewhere', 'other', 0, 1, 1);
    INSERT INTO exploration_notes(id, exploration_id, position, created_at, updated_at, deleted_at)
      VALUES ('gone', 'other', 1, 1, 1, 2);
  )");
  // The count is taken after the rows above are inserted, so it covers just what the refused calls
  // might write.
  const int64_t rows = written_rows();
  struct Case {
    std::string parent;
    std::string refused;
  };
  // The note called gone is both deleted and in another notebook, and it is reported as not found.
  // Deletion is therefore noticed before the notebook is compared.
  const Case cases[] = {
      {"nope", "not found: note nope"},
      {"gone", "not found: note gone"},
      {"elsewhere", "invalid input: a note stays in its own notebook"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusal(add_note(vault_, notebook_, c.parent, "N")), c.refused) << c.parent;
  EXPECT_EQ(written_rows(), rows);
}

// Saving does not trim, unlike adding: "  Plan  " and the \r\n are stored as sent. The steps build
// on each other, so the second keeps the title of the first, and the third keeps the body of the
// second. An absent field leaves the old text, while an empty string clears it.
TEST_F(EditingNotes, ASaveStoresThePatchTextsAsSentAndKeepsTheRest) {
  struct Step {
    std::optional<std::string> title;
    std::optional<std::string> body;
    std::string stored;
  };
  const Step steps[] = {
      {"  Plan  ", "first body", "  Plan  |first body rev 2 at 60000"},
      {std::nullopt, "second\r\nbody ", "  Plan  |second\r\nbody  rev 3 at 60000"},
      {"Plan", std::nullopt, "Plan|second\r\nbody  rev 4 at 60000"},
      {"", "", "| rev 5 at 60000"},
  };
  at(60'000);
  for (const Step& s : steps) {
    auto saved = save(first_, s.title, s.body, true);
    ASSERT_TRUE(saved) << saved.error().display();
    EXPECT_EQ(stored(first_), s.stored);
    // Reading the note again shows that the returned Note matches the stored row. The creation
    // time stays at kNow although the saves happen at 60000.
    auto read = load_note(db(), first_);
    ASSERT_TRUE(read);
    EXPECT_EQ(saved->title, read->title);
    EXPECT_EQ(saved->body, read->body);
    EXPECT_EQ(saved->rev, read->rev);
    EXPECT_EQ(saved->updated_at, read->updated_at);
    EXPECT_EQ(saved->created_at, kNow);
  }
  EXPECT_EQ(change_log(), "exploration put 1, exploration_note put 1, exploration_note put 2, "
                          "exploration_note put 3, exploration_note put 4, exploration_note put 5");
}

// Three patches ask for nothing new: the same texts, no texts at all, and the same title with the
// matching rev of 2. None may raise the rev, move updated_at, send a batch or add a revision.
TEST_F(EditingNotes, ASaveThatChangesNothingWritesNothing) {
  ASSERT_TRUE(save(first_, "Plan", "body", true));
  const std::string before = stored(first_);
  const std::string log = change_log();
  const size_t batches = batches_.size();
  const size_t kept = revisions(first_).size();
  // By now the latest revision is older than the two minutes after which an autosave keeps one, so
  // it is the unchanged text that prevents a new one, not its age.
  at(500'000);  // long after the latest revision
  for (const NotePatch& patch : {NotePatch{"Plan", "body", std::nullopt}, NotePatch{}, NotePatch{"Plan", {}, 2}}) {
    auto saved = save_note(vault_, first_, patch, false);
    ASSERT_TRUE(saved) << saved.error().display();
    EXPECT_EQ(saved->rev, 2);
    EXPECT_EQ(saved->updated_at, kNow);
  }
  EXPECT_EQ(stored(first_), before);
  EXPECT_EQ(change_log(), log);
  EXPECT_EQ(batches_.size(), batches);
  EXPECT_EQ(revisions(first_).size(), kept);
}

// Three autosaves follow 10, 20 and 30 seconds after the first revision. Each raises the note's
// rev, up to 4, but none is old enough to keep a copy, so the list still shows only rev 1.
TEST_F(EditingNotes, ABurstOfAutosavesKeepsOneRevisionUntilTheEditorLetsGo) {
  // The first revision was written when the note was made, at kNow.
  for (int i = 1; i <= 3; ++i) {
    at(kNow + i * int64_t{10'000});
    ASSERT_TRUE(save(first_, std::nullopt, "draft " + std::to_string(i), false));
  }
  EXPECT_EQ(revisions(first_), (std::vector<std::string>{"1 | user@50000"}));
  EXPECT_EQ(stored(first_), "|draft 3 rev 4 at 80000");

  at(kNow + 40'000);
  const size_t batches = batches_.size();
  // The patch is empty, and the call says only that the editor is done. It keeps the current text
  // as a revision numbered 4 and leaves the note's own rev at 4.
  auto settled = save(first_, std::nullopt, std::nullopt, true);
  ASSERT_TRUE(settled) << settled.error().display();
  EXPECT_EQ(settled->rev, 4);
  EXPECT_EQ(revisions(first_), (std::vector<std::string>{"1 | user@50000", "4 |draft 3 user@90000"}));
  EXPECT_EQ(batches_.size(), batches);  // a revision is no change of the note

  // Settling again finds the text already kept.
  at(kNow + 50'000);
  // The latest revision already holds this text, so settling twice does not store it twice.
  ASSERT_TRUE(save(first_, std::nullopt, std::nullopt, true));
  EXPECT_EQ(revisions(first_).size(), 2u);
}

// The limit itself counts as old enough: at 119999 ms no revision is added, at 120000 ms one is.
// The age runs from the latest revision, which here is the one written when the note was added.
TEST_F(EditingNotes, AnAutosaveAddsARevisionOnceTheLatestIsTwoMinutesOld) {
  struct Case {
    int64_t age_ms;
    bool kept;
  };
  const Case cases[] = {{119'999, false}, {120'000, true}, {180'000, true}};
  int64_t made_at = kNow;
  for (const Case& c : cases) {
    auto note = add_note(vault_, notebook_, std::nullopt, "N");  // its first revision, at made_at
    ASSERT_TRUE(note) << note.error().display();
    at(made_at + c.age_ms);
    ASSERT_TRUE(save(note->id, std::nullopt, "typed", false));
    EXPECT_EQ(revisions(note->id).size(), c.kept ? 2u : 1u) << c.age_ms;
    // Moving on by 1000000 ms, more than the longest age tried, keeps the clock from running
    // backwards between cases.
    made_at += 1'000'000;
    at(made_at);
  }
}

// A writer is the kind and the name together, so an assistant under another name counts as someone
// else. The saves are one second apart, far below two minutes, which leaves the change of writer
// as the one reason for the third revision.
TEST_F(EditingNotes, AnAutosaveAfterAnotherWritersRevisionKeepsOne) {
  struct Case {
    Vault earlier;
    Vault later;
  };
  // Another kind of writer, then the same kind under another name.
  const Case cases[] = {{assistant(), vault_}, {as(ActorKind::Assistant, "Other"), assistant()}};
  int64_t time = kNow;
  for (const Case& c : cases) {
    auto note = add_note(vault_, notebook_, std::nullopt, "N");
    ASSERT_TRUE(note) << note.error().display();
    at(time += 1000);
    // This save is settled, so the latest revision is certain to be the earlier writer's when the
    // autosave below arrives.
    ASSERT_TRUE(save_note(c.earlier, note->id, NotePatch{std::nullopt, "theirs", std::nullopt}, true));
    at(time += 1000);
    ASSERT_TRUE(save_note(c.later, note->id, NotePatch{std::nullopt, "mine", std::nullopt}, false));
    auto kept = revisions(note->id);
    ASSERT_EQ(kept.size(), 3u);
    // Only the start is compared, because the time at the end differs from case to case.
    EXPECT_TRUE(kept[2].starts_with("3 N|mine " + std::string(actor_kind_word(c.later.actor.kind)))) << kept[2];
    // The same writer again a second later is coalesced.
    at(time += 1000);
    ASSERT_TRUE(save_note(c.later, note->id, NotePatch{std::nullopt, "mine, more", std::nullopt}, false));
    EXPECT_EQ(revisions(note->id).size(), 3u);
  }
}

// One second after the first revision an autosave by the same writer would add nothing; settle
// alone brings the second one.
TEST_F(EditingNotes, ASettledEditIsKeptAtOnce) {
  at(kNow + 1000);
  ASSERT_TRUE(save(first_, "T", "B", true));
  EXPECT_EQ(revisions(first_), (std::vector<std::string>{"1 | user@50000", "2 T|B user@51000"}));
}

// The expected rev has to equal the stored one, so 3 conflicts with a stored 2 just as 1 does. The
// second refusal sends the title already stored, which shows that the rev is compared before an
// unchanged text could end the save early.
TEST_F(EditingNotes, AStaleExpectedRevConflictsAndChangesNothing) {
  ASSERT_TRUE(save(first_, "Plan", std::nullopt, true, 1));
  const std::string before = stored(first_);
  const int64_t rows = written_rows();
  EXPECT_EQ(refusal(save(first_, "Other", "text", true, 1)), "conflict: note changed (have rev 1, stored rev 2)");
  EXPECT_EQ(refusal(save(first_, "Plan", std::nullopt, true, 3)), "conflict: note changed (have rev 3, stored rev 2)");
  EXPECT_EQ(stored(first_), before);
  EXPECT_EQ(written_rows(), rows);
  // With the right rev the save goes through and gives 3, so the refusals before it did not use up
  // a number.
  auto fresh = save(first_, "Other", std::nullopt, false, 2);
  ASSERT_TRUE(fresh) << fresh.error().display();
  EXPECT_EQ(fresh->rev, 3);
}

// A note can be out of reach in two ways. One that is missing or deleted itself is not found; one
// that is live in a deleted notebook gets a message about restoring the notebook.
TEST_F(EditingNotes, MissingAndDeletedNotesAndNotebooksAreRefused) {
  must_exec(db(), R"(
    INSERT INTO explorations(id, created_at, updated_at, deleted_at) VALUES ('shut', 1, 1, 2);
    INSERT INTO exploration_notes(id, exploration_id, position, created_at, updated_at)
      VALUES ('in-shut', 'shut', 0, 1, 1);
  )");
  must_exec(db(), "UPDATE exploration_notes SET deleted_at = 9 WHERE id = '" + first_ + "'");
  const int64_t rows = written_rows();
  struct Case {
    std::string note;
    std::string refused;
  };
  const Case cases[] = {
      {"nope", "not found: note nope"},
      {first_, "not found: note " + first_},
      {"in-shut", "invalid input: this notebook was deleted: restore it from Recently deleted"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal(save(c.note, "T", "B", true)), c.refused);
    // An empty patch is refused in the same words, so the note and its notebook are checked before
    // the save asks whether there is anything to change.
    EXPECT_EQ(refusal(save(c.note, std::nullopt, std::nullopt, false)), c.refused);
  }
  EXPECT_EQ(written_rows(), rows);
}

}  // namespace
}  // namespace mor
