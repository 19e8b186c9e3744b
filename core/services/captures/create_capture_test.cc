/*
 * Runs create_capture against a test vault and checks both the Capture it returns and the rows it
 * leaves in captures, entries, links and change_log. SetUp stores a live context, c1, and an
 * archived one, c-old; the builders typed and spoken make inputs that a test adjusts before
 * handing them to capture. Refused inputs fall in two groups: those turned away before the write
 * is opened, which is shown with a closed vault, and those that fail inside it and must leave no
 * rows and no batch behind.
 */
#include <gtest/gtest.h>

#include "core/records/capture_json.h"
#include "core/records/link_id.h"
#include "core/services/vault_operations.h"
#include "core/testing/vault_test.h"

namespace mor {
namespace {

using testing::must_exec;

// 64 hex characters, the length of a SHA-256 digest written in hex. The tests only carry it
// through and compare it as text.
constexpr std::string_view kAudio = "a3c1f0e2b4d6a8c0e2f4a6b8c0d2e4f6a8b0c2d4e6f8a0b2c4d6e8f0a2b4c6d8";

class CreatingCaptures : public testing::VaultTest {
 protected:
  void SetUp() override {
    VaultTest::SetUp();
    must_exec(db(), R"(
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c1', 'Plan', 1, 1, 1);
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, archived_at)
        VALUES ('c-old', 'Shelved', 1, 1, 1, 2);
    )");
  }
  // Writes through vault_, the user's vault; a test that needs another origin calls create_capture
  // itself, as the one with assistant() does.
  Result<Capture> capture(const NewCapture& input) { return create_capture(vault_, input); }
  NewCapture typed(std::string text) { return NewCapture{std::move(text)}; }
  NewCapture spoken(std::string text) {
    NewCapture n{std::move(text)};
    n.audio_sha256 = std::string(kAudio);
    n.audio_mime = "audio/webm";
    // Larger than 2,147,483,647, so a length squeezed through a signed 32-bit integer on its way
    // to the row or back would not compare equal.
    n.audio_ms = 4'000'000'000;
    return n;
  }
  // Adds up four tables so that a single zero shows all of them empty. Contexts are left out
  // because SetUp already puts two rows there.
  int64_t stored_rows() {
    return count("SELECT (SELECT count(*) FROM captures) + (SELECT count(*) FROM entries) + "
                 "(SELECT count(*) FROM links) + (SELECT count(*) FROM change_log)");
  }
};

TEST_F(CreatingCaptures, TopLevelCapturesGoAboveEverythingAndSubtasksBelow) {
  auto first = capture(typed("one"));
  ASSERT_TRUE(first) << first.error().display();
  EXPECT_EQ(first->position, -1);
  auto below_first = capture([&] {
    auto n = typed("step");
    n.parent_id = first->id;
    return n;
  }());
  ASSERT_TRUE(below_first) << below_first.error().display();
  EXPECT_EQ(below_first->position, 0);  // one more than the largest, -1
  EXPECT_EQ(below_first->parent_id, first->id);
  // The subtask at 0 plays no part here: the smallest position is still -1, so the next top-level
  // captures get -2 and then -3.
  EXPECT_EQ(capture(typed("two"))->position, -2);
  EXPECT_EQ(capture(typed("three"))->position, -3);

  // Positions run over every capture, whatever its state.
  must_exec(db(), "INSERT INTO captures(id, raw_text, created_at, updated_at, position, triage_state) "
                  "VALUES ('far', 'filed long ago', 1, 1, 40, 'filed'), ('p5', 'task', 1, 1, 5, 'inbox')");
  auto sub = capture([&] {
    auto n = typed("last beneath p5");
    n.parent_id = "p5";
    return n;
  }());
  ASSERT_TRUE(sub) << sub.error().display();
  // The largest position is the 40 of the filed row, which gives 41. Counting Inbox rows alone
  // would start from the 5 of p5 and give 6.
  EXPECT_EQ(sub->position, 41);
}

TEST_F(CreatingCaptures, TheDefaultsAndTheRecordingAreStored) {
  auto plain = capture(typed("  milk  "));
  ASSERT_TRUE(plain) << plain.error().display();
  // Only the check for emptiness ignores surrounding blanks; the words themselves are stored with
  // them.
  EXPECT_EQ(plain->raw_text, "  milk  ");
  EXPECT_EQ(plain->source, "app");
  EXPECT_EQ(plain->input_mode, InputMode::Text);
  EXPECT_EQ(plain->triage_state, TriageState::Inbox);
  EXPECT_EQ(plain->rev, 1);
  // No separator can appear unless there are several rows, so this also shows that a plain capture
  // logs exactly one change.
  EXPECT_EQ(text("SELECT group_concat(entity_type || ' ' || op || ' ' || rev) FROM change_log"), "capture put 1");

  auto voice = spoken("said aloud");
  voice.source = "hotkey";
  voice.during_context_id = "c1";
  // The assistant's vault is used so that the origin checked below differs from the user origin of
  // an ordinary capture.
  auto heard = create_capture(assistant(), voice);
  ASSERT_TRUE(heard) << heard.error().display();
  EXPECT_EQ(heard->input_mode, InputMode::Voice);
  EXPECT_EQ(heard->source, "hotkey");
  EXPECT_EQ(heard->audio_sha256, std::string(kAudio));
  EXPECT_EQ(heard->audio_mime, "audio/webm");
  EXPECT_EQ(heard->audio_ms, 4'000'000'000);
  EXPECT_EQ(heard->during_context_id, "c1");
  EXPECT_EQ(heard->origin.kind, ActorKind::Assistant);

  // An input mode given outright wins over the Voice that a recording otherwise leads to.
  auto typed_over_audio = spoken("typed after all");
  typed_over_audio.input_mode = InputMode::Text;
  EXPECT_EQ(capture(typed_over_audio)->input_mode, InputMode::Text);
}

TEST_F(CreatingCaptures, TheJsonFollowsTheRecordOrder) {
  auto made = capture(typed("milk"));
  ASSERT_TRUE(made) << made.error().display();
  // Compared as one string, so the order of the keys, the nulls written for absent fields and the
  // real form of position (-1.0, not -1) all count. Only the id is spliced in, because it differs
  // from run to run.
  EXPECT_EQ(capture_json(*made).dump(),
            R"({"id":")" + made->id +
                R"(","raw_text":"milk","source":"app","input_mode":"text","audio_sha256":null,"audio_mime":null,)"
                R"("audio_ms":null,"transcript_engine":null,"during_context_id":null,"triage_state":"inbox",)"
                R"("triaged_at":null,"created_at":50000,"updated_at":50000,"rev":1,"priority":false,"done_at":null,)"
                R"("in_progress":false,"parent_id":null,"position":-1.0,"edited_text":null,"use_original":false,)"
                R"("text":"milk","origin":{"kind":"user","identity":""}})");
}

TEST_F(CreatingCaptures, ARecordingWithoutWordsKeepsRawTextEmptyForItsTranscript) {
  // Blank text with a recording is accepted and becomes an empty string, not the blanks; without a
  // recording the same text is refused as nothing to capture.
  auto heard = capture(spoken("  \t "));
  ASSERT_TRUE(heard) << heard.error().display();
  EXPECT_EQ(heard->raw_text, "");
  EXPECT_EQ(heard->body, "");
  EXPECT_EQ(heard->input_mode, InputMode::Voice);
  // The one later write of raw_text that the schema allows goes through.
  must_exec(db(), "UPDATE captures SET raw_text = 'the transcript' WHERE id = '" + heard->id + "'");
  EXPECT_EQ(text("SELECT body FROM captures WHERE id = '" + heard->id + "'"), "the transcript");
}

TEST_F(CreatingCaptures, ChecksBeforeTheWriteRefuseFirst) {
  // Closing first tells the two kinds of refusal apart: the first three inputs still get their own
  // message, so those checks need no open vault, while the valid fourth gets as far as the write
  // and meets the closing error.
  close_vault(*vault_.shared);
  struct Case {
    NewCapture input;
    std::string text;
  };
  // No capture "p" exists, which does not matter: the clash of parent and context is refused
  // before either is looked up.
  NewCapture both = typed("x");
  both.parent_id = "p";
  both.context_id = "c1";
  const Case cases[] = {
      {typed(" \n "), "nothing to capture"},
      {typed(""), "nothing to capture"},
      {both, "a subtask stays in the Inbox"},
      {typed("fine"), std::string(kClosingText)},
  };
  for (const auto& c : cases) {
    auto refused = capture(c.input);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::Invalid);
    EXPECT_EQ(refused.error().text(), c.text);
  }
}

TEST_F(CreatingCaptures, FilingAtOnceLeavesAThoughtALinkAndAFiledCapture) {
  auto input = typed("  call Anna  ");
  input.context_id = "c1";
  input.kind = EntryKind::Action;
  auto filed = capture(input);
  ASSERT_TRUE(filed) << filed.error().display();
  EXPECT_EQ(filed->triage_state, TriageState::Filed);
  EXPECT_EQ(filed->triaged_at, kNow);
  // Filing is a second change to the same row: it is stored with rev 1 and marking it filed makes
  // that 2.
  EXPECT_EQ(filed->rev, 2);
  EXPECT_EQ(filed->raw_text, "  call Anna  ");

  std::string entry_id = text("SELECT id FROM entries");
  // In SQL, joining with NULL gives NULL, so a match also proves that rationale is an empty string
  // and not NULL. The final 1 is the test that parent_id is NULL.
  EXPECT_EQ(text("SELECT context_id || '|' || kind || '|' || body || '|' || rationale || '|' || (parent_id IS NULL) "
                 "FROM entries"),
            "c1|action|  call Anna  ||1");
  // The link's id is computed from both ends and the relation, so the test can rebuild it from the
  // two ids.
  EXPECT_EQ(text("SELECT id || ' ' || from_type || ':' || from_id || ' ' || relation || ' ' || to_type || ':' || "
                 "to_id || ' [' || note || ']' FROM links"),
            link_id(EntityType::Entry, entry_id, Relation::DerivedFrom, EntityType::Capture, filed->id) +
                " entry:" + entry_id + " derived_from capture:" + filed->id + " []");
  // The inner query sorts by seq so that the words come out in the order the changes were
  // recorded, with the capture first and last.
  EXPECT_EQ(text("SELECT group_concat(entity_type || ' ' || op || ' ' || rev, ', ') FROM "
                 "(SELECT * FROM change_log ORDER BY seq)"),
            "capture put 1, entry put 1, context put 1, link put 1, capture put 2");
  EXPECT_EQ(count("SELECT count(*) FROM revisions WHERE entity_type = 'entry'"), 1);
  EXPECT_EQ(count("SELECT last_active_at FROM contexts WHERE id = 'c1'"), kNow);
  // All five changes arrive as one batch because they belong to one write.
  EXPECT_EQ(batches_.size(), 1u);
}

TEST_F(CreatingCaptures, FailuresInsideTheWriteStoreNothing) {
  struct Case {
    NewCapture input;
    ErrorKind kind;
    std::string text;
  };
  // Trims to nothing, which a recording may do, but filing needs words for the entry's body.
  NewCapture voice = spoken(" ");
  voice.context_id = "c1";
  NewCapture archived = typed("words");
  archived.context_id = "c-old";
  NewCapture missing_context = typed("words");
  missing_context.context_id = "c-none";
  NewCapture hint = typed("words");
  hint.during_context_id = "c-none";
  NewCapture orphan = typed("words");
  orphan.parent_id = "nobody";
  const Case cases[] = {
      {voice, ErrorKind::Invalid, "a voice capture without text cannot be filed as an entry yet"},
      {archived, ErrorKind::Invalid, "this context is in the Archive. Restore it first"},
      {missing_context, ErrorKind::NotFound, "context c-none"},
      {hint, ErrorKind::NotFound, "context c-none"},
      {orphan, ErrorKind::NotFound, "capture nobody"},
  };
  for (const auto& c : cases) {
    auto refused = capture(c.input);
    ASSERT_FALSE(refused) << c.text;
    EXPECT_EQ(refused.error().kind(), c.kind) << c.text;
    EXPECT_NE(refused.error().text().find(c.text), std::string::npos) << refused.error().text();
  }
  // Nothing is cleared between the cases, so one zero at the end covers all five refusals.
  EXPECT_EQ(stored_rows(), 0);
  EXPECT_TRUE(batches_.empty());
}

// The context the user was in is only a hint: one archived or deleted since is still named.
TEST_F(CreatingCaptures, AHintMayNameAnArchivedOrDeletedContext) {
  must_exec(db(), "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, deleted_at) "
                  "VALUES ('c-gone', 'Gone', 1, 1, 1, 3)");
  // Live, archived and deleted contexts are all accepted as a hint; an id with no row, like c-none
  // in the failures above, is not.
  for (const char* during : {"c1", "c-old", "c-gone"}) {
    NewCapture input = typed("words");
    input.during_context_id = during;
    auto made = capture(input);
    ASSERT_TRUE(made) << during << ": " << made.error().display();
    EXPECT_EQ(made->during_context_id, during);
  }
}

TEST_F(CreatingCaptures, OnlyAnInboxTaskTakesSubtasks) {
  must_exec(db(), "INSERT INTO captures(id, raw_text, created_at, updated_at, triage_state) "
                  "VALUES ('away', 'put away', 1, 1, 'dismissed')");
  must_exec(db(), "INSERT INTO captures(id, raw_text, created_at, updated_at, deleted_at) "
                  "VALUES ('binned', 'deleted', 1, 1, 2)");
  auto input = typed("step");
  input.parent_id = "away";
  auto refused = capture(input);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "only a task in the Inbox can be given a subtask");
  input.parent_id = "binned";
  // A deleted parent is reported as not found, before its triage state could matter.
  EXPECT_EQ(capture(input).error().text(), "capture binned");
  // Just the two rows inserted above, so neither refusal left a subtask behind.
  EXPECT_EQ(count("SELECT count(*) FROM captures"), 2);
}

}  // namespace
}  // namespace mor
