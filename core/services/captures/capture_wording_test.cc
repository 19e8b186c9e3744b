/*
 * Tests rewording, the choice of wording, transcripts and starring against rows inserted directly
 * by SQL. Most tests check three things: the result or error returned, the stored columns, and the
 * number of change log rows, which shows whether a call wrote anything. The steps inside a test
 * build on each other, so the expected rev and row counts depend on their order.
 */
#include <gtest/gtest.h>

#include "core/services/captures/capture_fixture.h"
#include "core/services/captures/capture_operations.h"

namespace mor {
namespace {

using testing::must_exec;

// Both voice rows share this value. The transcript code asks only whether a recording's hash is
// present.
constexpr std::string_view kAudio = "b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b9c0d1e2f3a4b5c6d7e8f9a0b1c2";

// Gives each test a task in the Inbox, an archived one, and two recordings without words, one in
// the Inbox and one filed.
class RewordingCaptures : public testing::CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    // The rev starts at 3, so each write to this row can be followed in the wording strings below.
    // No triage_state is given, and the edits below rely on the default being the Inbox.
    must_exec(db(), "INSERT INTO captures(id, raw_text, created_at, updated_at, rev) VALUES "
                    "('t', 'buy milk', 1, 1, 3)");
    must_exec(db(), "INSERT INTO captures(id, raw_text, created_at, updated_at, triage_state) VALUES "
                    "('away', 'archived words', 1, 1, 'dismissed')");
    must_exec(db(), "INSERT INTO captures(id, raw_text, audio_sha256, input_mode, created_at, updated_at, "
                    "triage_state) VALUES ('voice', '', '" + std::string(kAudio) + "', 'voice', 1, 1, 'inbox'), "
                    "('filed-voice', '', '" + std::string(kAudio) + "', 'voice', 1, 1, 'filed')");
  }
  // edited_text, use_original, body, rev
  std::string wording(std::string_view id) {
    return column(id, "coalesce(edited_text, '-') || '|' || use_original || '|' || body || '|' || rev");
  }
};

TEST_F(RewordingCaptures, ARewordingIsStoredTrimmedAndGoesAwayBackAtTheCapturedWords) {
  auto edited = edit_capture(vault_, "t", "  buy oat milk \n", std::nullopt);
  ASSERT_TRUE(edited) << edited.error().display();
  EXPECT_EQ(edited->body, "buy oat milk");
  // One edit takes rev from 3 to 4, and the body follows the rewording because use_original is 0.
  EXPECT_EQ(wording("t"), "buy oat milk|0|buy oat milk|4");

  // The same words as shown, with spaces around them, write nothing.
  ASSERT_TRUE(edit_capture(vault_, "t", " buy oat milk ", std::nullopt));
  EXPECT_EQ(change_rows(), 1);

  // Showing the captured words keeps the rewording stored; back and forth is one change each.
  ASSERT_TRUE(choose_capture_wording(vault_, "t", true));
  EXPECT_EQ(wording("t"), "buy oat milk|1|buy milk|5");
  ASSERT_TRUE(choose_capture_wording(vault_, "t", true));
  // Two rows: the edit and the first choice. Repeating the choice adds none.
  EXPECT_EQ(change_rows(), 2);

  // A stale edit loses; one that began from the shown words wins.
  auto stale = edit_capture(vault_, "t", "something else", std::string("buy oat milk"));
  // The captured words are on show now, so the body is "buy milk". Expecting "buy oat milk" fails
  // although that rewording is still stored.
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().kind(), ErrorKind::Conflict);
  EXPECT_EQ(stale.error().text(), "this task's text was changed elsewhere");
  ASSERT_TRUE(choose_capture_wording(vault_, "t", false));

  // Back to the captured words clears the rewording and the choice.
  auto back = edit_capture(vault_, "t", "buy milk ", std::string("buy oat milk"));
  ASSERT_TRUE(back) << back.error().display();
  // The four writes since rev 3 are the edit (4), the original chosen (5), the rewording chosen
  // (6) and this edit (7). The refused edit and the repeats left rev alone.
  EXPECT_EQ(wording("t"), "-|0|buy milk|7");
  auto only_original = choose_capture_wording(vault_, "t", true);
  ASSERT_FALSE(only_original);
  EXPECT_EQ(only_original.error().text(), "this task has only its original wording");
}

TEST_F(RewordingCaptures, AVoiceNoteTakesItsWordsOnceInAnyState) {
  // The note is in the Inbox, so it passes the state check and is refused for its empty raw_text.
  auto refused = edit_capture(vault_, "voice", "words", std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "this voice note has no text yet");

  auto heard = set_capture_transcript(vault_, "filed-voice", "  said aloud ", std::nullopt);
  ASSERT_TRUE(heard) << heard.error().display();
  EXPECT_EQ(heard->raw_text, "  said aloud ");  // stored as given
  EXPECT_FALSE(heard->transcript_engine);
  auto engine = set_capture_transcript(vault_, "voice", "by machine", std::string("engine-1"));
  ASSERT_TRUE(engine) << engine.error().display();
  EXPECT_EQ(engine->transcript_engine, "engine-1");

  // Each id fails a different half of the condition: the voice note has its words by now, and t
  // never had a recording.
  for (std::string_view id : {"voice", "t"}) {
    auto again = set_capture_transcript(vault_, id, "more", std::nullopt);
    ASSERT_FALSE(again) << id;
    EXPECT_EQ(again.error().text(), "only a voice capture without text can be transcribed");
  }
  EXPECT_EQ(change_rows(), 2);
}

TEST_F(RewordingCaptures, RefusalsWriteNothing) {
  struct Case {
    std::string name;
    std::function<Result<Capture>()> call;
    ErrorKind kind;
    std::string text;
  };
  // The blank texts are refused before a transaction opens, the other cases inside one after the
  // capture is looked up. The lambdas delay each call until the loop below.
  const Case cases[] = {
      {"blank wording", [&] { return edit_capture(vault_, "t", " \t ", std::nullopt); }, ErrorKind::Invalid,
       "a task needs some text"},
      {"archived task", [&] { return edit_capture(vault_, "away", "new", std::nullopt); }, ErrorKind::Invalid,
       "only a task in the Inbox can be reworded"},
      {"archived choice", [&] { return choose_capture_wording(vault_, "away", true); }, ErrorKind::Invalid,
       "only a task in the Inbox can be reworded"},
      {"missing", [&] { return edit_capture(vault_, "nobody", "new", std::nullopt); }, ErrorKind::NotFound,
       "capture nobody"},
      {"blank transcript", [&] { return set_capture_transcript(vault_, "voice", "\n", std::nullopt); },
       ErrorKind::Invalid, "transcription is empty"},
  };
  for (const auto& c : cases) {
    auto refused = c.call();
    ASSERT_FALSE(refused) << c.name;
    EXPECT_EQ(refused.error().kind(), c.kind) << c.name;
    EXPECT_EQ(refused.error().text(), c.text) << c.name;
  }
  // Counted once after all the cases, so a row left by any one of them fails the test.
  EXPECT_EQ(change_rows(), 0);
  EXPECT_TRUE(batches_.empty());
}

TEST_F(RewordingCaptures, StarringManyIsAllOrNothing) {
  // This row already has priority 1, which lets the second request show that an unchanged capture
  // is left out of the count.
  must_exec(db(), "INSERT INTO captures(id, raw_text, created_at, updated_at, priority) VALUES "
                  "('starred', 'already', 1, 1, 1)");
  // The archived task cannot change its step, so nothing of the request is kept.
  auto refused = update_captures(vault_, {"t", "away", "starred"}, CapturePatch{true, TaskStep::Done});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "only a task in the Inbox can change how far it has got");
  // The task t stands ahead of the archived one in the request, so a partial write would show here
  // as a priority of 1 or a done_at.
  EXPECT_EQ(column("t", "priority || coalesce(done_at, '-')"), "0-");
  EXPECT_EQ(change_rows(), 0);

  // A star alone may go on any capture; the one already starred does not count.
  auto starred = update_captures(vault_, {"t", "away", "starred"}, CapturePatch{true, std::nullopt});
  ASSERT_TRUE(starred) << starred.error().display();
  EXPECT_EQ(*starred, 2);
  EXPECT_EQ(change_rows(), 2);
  // The two changes of one request arrive as a single batch.
  EXPECT_EQ(batches_.size(), 1u);
}

}  // namespace
}  // namespace mor
