/*
 * Files captures as thoughts or as new contexts in a test vault and checks the rows this leaves
 * behind. Each test starts from the contexts and captures that SetUp writes straight into the
 * tables, calls the operation, and reads the result back through SQL helpers. The first two follow
 * successful filings, including the choice of wording, kind and title. The last runs a table of
 * refusals and then checks that none of them left a trace.
 */
#include <gtest/gtest.h>

#include "core/services/captures/capture_fixture.h"
#include "core/services/captures/capture_operations.h"
#include "core/services/captures/captures_read.h"

namespace mor {
namespace {

using testing::must_exec;

constexpr std::string_view kAudio = "c1d2e3f4a5b6c7d8e9f0a1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d6e7f8a9b0c1d2";

class FilingCaptures : public testing::CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    must_exec(db(), R"(
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c1', 'Garden', 1, 1, 1);
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, archived_at)
        VALUES ('c-old', 'Shelved', 1, 1, 1, 2);
    )");
    // Two families for the subtask rule: "parent" has a done child still in the Inbox and cannot
    // be filed, while the child of "keeper" is dismissed and does not stand in the way.
    task("lone", 1);
    task("parent", 2);
    task("done-child", 3, "parent", "inbox", true);
    task("keeper", 4);
    task("away-child", 5, "keeper", "dismissed");
    must_exec(db(), "INSERT INTO captures(id, raw_text, audio_sha256, input_mode, created_at, updated_at, position) "
                    "VALUES ('voice', '', '" + std::string(kAudio) + "', 'voice', 1, 1, 6)");
  }
  // Lists the links pointing at a capture as "type relation" pairs. Sorting the types in
  // descending order puts entry before context, which fixes the text the tests compare.
  std::string links_to(std::string_view capture) {
    return text("SELECT group_concat(from_type || ' ' || relation, ', ') FROM (SELECT * FROM links WHERE to_id = '" +
                std::string(capture) + "' ORDER BY from_type DESC)");
  }
};

TEST_F(FilingCaptures, FilingMakesAThoughtOfTheShownWordingAndLinksItBack) {
  // The row's raw_text stays "text of lone", so the body checked below can only come from
  // edited_text.
  must_exec(db(), "UPDATE captures SET edited_text = 'the rewording' WHERE id = 'lone'");
  auto entry = file_capture(vault_, "lone", "c1", EntryKind::Question);
  ASSERT_TRUE(entry) << entry.error().display();
  EXPECT_EQ(entry->body, "the rewording");
  EXPECT_EQ(entry->kind, EntryKind::Question);
  EXPECT_EQ(entry->context_id, "c1");
  // State, time and revision are joined into one text, so a single comparison covers all three.
  EXPECT_EQ(column("lone", "triage_state || ' ' || triaged_at || ' rev ' || rev"), "filed 50000 rev 2");
  EXPECT_EQ(links_to("lone"), "entry derived_from");

  auto again = file_capture(vault_, "lone", "c1", std::nullopt);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text(), "this capture is already filed");
  // Still the entry of the first call: the refused second one added nothing.
  EXPECT_EQ(count("SELECT count(*) FROM entries"), 1);

  // Without a kind a thought; a subtask whose siblings in its own state are gone files too.
  auto kept = file_capture(vault_, "keeper", "c1", std::nullopt);
  ASSERT_TRUE(kept) << kept.error().display();
  EXPECT_EQ(kept->kind, EntryKind::Thought);
  // Filing the parent leaves the dismissed child under it, in its own state.
  EXPECT_EQ(column("away-child", "parent_id || ' ' || triage_state"), "keeper dismissed");
}

TEST_F(FilingCaptures, StartingAContextTitlesItFromTheFirstLine) {
  captured("shed", 7, "  Plan the shed  \nwood, screws");
  // The blank title falls back to the first line, which is trimmed for the title. The thought
  // below keeps the spaces and both lines.
  auto shed = start_context_from_capture(vault_, "shed", std::string("   "), std::nullopt);
  ASSERT_TRUE(shed) << shed.error().display();
  EXPECT_EQ(shed->title, "Plan the shed");
  EXPECT_EQ(text("SELECT body FROM entries WHERE context_id = '" + shed->id + "'"), "  Plan the shed  \nwood, screws");
  EXPECT_EQ(links_to("shed"), "entry derived_from, context derived_from");
  // The returned context already shows the activity time set while filing.
  EXPECT_EQ(shed->last_active_at, kNow);

  const std::string hundred(100, 'x');
  captured("long", 8, hundred + "\nmore");
  auto long_title = start_context_from_capture(vault_, "long", std::nullopt, std::nullopt);
  ASSERT_TRUE(long_title) << long_title.error().display();
  EXPECT_EQ(long_title->title, std::string(80, 'x') + "…");

  // A voice note without words: a titled context with no thought, still filed.
  auto untitled = start_context_from_capture(vault_, "voice", std::nullopt, std::nullopt);
  ASSERT_TRUE(untitled) << untitled.error().display();
  EXPECT_EQ(untitled->title, "Untitled context");
  EXPECT_EQ(count("SELECT count(*) FROM entries WHERE context_id = '" + untitled->id + "'"), 0);
  // Without a thought there is no entry link, so the context's own link is the only one.
  EXPECT_EQ(links_to("voice"), "context derived_from");
  EXPECT_EQ(column("voice", "triage_state"), "filed");
  auto list = list_captures(vault_, {TriageState::Filed, -1});
  ASSERT_TRUE(list);
  for (const auto& item : *list) {
    if (item.capture.id == "voice") EXPECT_EQ(item.filed_context_title, "Untitled context");
  }
}

// The calls run one after another on the same rows, so a refusal that changed something could also
// upset a later case. The counts at the end cover all of them together.
TEST_F(FilingCaptures, RefusalsLeaveTheCaptureInPlace) {
  struct Case {
    std::string name;
    std::function<Status()> call;
    std::string text;
  };
  // Drops the value and passes on the error, so that both operations, with their different result
  // types, fit the one function type in Case.
  auto filed = [&](std::string_view id, std::string_view context) -> Status {
    auto r = file_capture(vault_, id, context, std::nullopt);
    if (!r) return std::unexpected(r.error());
    return {};
  };
  auto started = [&](std::string_view id, const std::optional<std::string>& parent) -> Status {
    auto r = start_context_from_capture(vault_, id, std::string("New"), parent);
    if (!r) return std::unexpected(r.error());
    return {};
  };
  const std::string subtasks = "this task has subtasks, so it cannot be filed. Move them elsewhere or archive them first";
  // "parent" is refused by both operations because they share require_fileable_capture. The
  // archived context "c-old" is refused with the same text whether it is the target of a thought
  // or the parent of a new context.
  const Case cases[] = {
      {"a done subtask in the Inbox", [&] { return filed("parent", "c1"); }, subtasks},
      {"a new context, too", [&] { return started("parent", std::nullopt); }, subtasks},
      {"a voice note without words", [&] { return filed("voice", "c1"); }, "this voice capture has no text yet"},
      {"an archived context", [&] { return filed("lone", "c-old"); }, "this context is in the Archive. Restore it first"},
      {"an archived parent context", [&] { return started("lone", "c-old"); },
       "this context is in the Archive. Restore it first"},
      {"a missing capture", [&] { return filed("nobody", "c1"); }, "capture nobody"},
  };
  for (const auto& c : cases) {
    auto refused = c.call();
    ASSERT_FALSE(refused) << c.name;
    EXPECT_EQ(refused.error().text(), c.text) << c.name;
  }
  EXPECT_EQ(count("SELECT count(*) FROM captures WHERE triage_state = 'filed'"), 0);
  // No count can be negative, so a sum of 0 means that entries, links and the change log are each
  // empty.
  EXPECT_EQ(count("SELECT count(*) FROM entries") + count("SELECT count(*) FROM links") + change_rows(), 0);
  // The two are those from SetUp, so the refused starts left no new context behind.
  EXPECT_EQ(count("SELECT count(*) FROM contexts"), 2);
}

}  // namespace
}  // namespace mor
