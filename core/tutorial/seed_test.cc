/*
 * Runs prepare_tutorial_vault on real vaults and reads the result back with SQL, so what is
 * checked is the stored rows and not the seeding calls. The tests cover a fresh vault, a ready
 * one, vaults that must be refused and a seed that fails midway. The preparing time is passed in,
 * which makes the age of a row an exact number. Two tests at the end need no vault: they check the
 * UTF-16 spans and the parent order that the demo tables rely on.
 */
#include <gtest/gtest.h>

#include "core/testing/vault_test.h"
#include "core/tutorial/demo_seeder.h"
#include "core/tutorial/environment.h"
#include "core/tutorial/prepare.h"
#include "core/tutorial/seed.h"

namespace mor {
namespace {

using testing::must_exec;

// A fixed instant stands in for the current time, so the ages checked below come out the same on
// every run.
constexpr int64_t kPrepareAt = 1'800'000'000'000;
constexpr int64_t kMinute = 60'000;
constexpr int64_t kHour = 60 * kMinute;

// Setup does not prepare the vault; each test calls prepare() itself, which lets one alter the
// schema first, as the failing-seed test does.
class TutorialVault : public testing::VaultTest {
 protected:
  // Three outcomes: an error when the vault is refused or a write fails, an id when the demo was
  // seeded, and an empty optional when the vault was ready already.
  Result<std::optional<std::string>> prepare(int64_t at = kPrepareAt) { return prepare_tutorial_vault(vault_, at); }
  // How long before preparing the row was written.
  int64_t before_now(std::string_view sql) { return kPrepareAt - count(sql); }
  // Compared before and after a call to show that it logged no write.
  int64_t change_rows() { return count("SELECT count(*) FROM change_log"); }
};

TEST_F(TutorialVault, AFreshVaultIsMarkedSeededAndOpensInTheDesktopAppContext) {
  auto opened = prepare();
  ASSERT_TRUE(opened) << opened.error().display();
  // The first star opens the Result and gives the optional, which must hold an id before the
  // double star below may read it.
  ASSERT_TRUE(*opened);
  EXPECT_EQ(text("SELECT title FROM contexts WHERE id = '" + **opened + "'"), "Build a desktop app");
  EXPECT_EQ(text("SELECT value FROM app_meta WHERE key = 'environment'"), "tutorial");
  EXPECT_EQ(text("SELECT value FROM app_meta WHERE key = 'tutorial_seed'"), "3");
  // Zero means that no override is left behind; otherwise later writes would go on being stamped
  // with demo time.
  EXPECT_EQ(vault_.shared->clock_override.load(), 0);
  EXPECT_EQ(*vault_environment(vault_), VaultEnvironment::TutorialReady);
}

// The totals fit together: the six kinds add up to every entry, 22 + 9 + 6 + 4 + 2 + 1 = 44. A
// change to the story therefore usually has to change several rows of this table.
TEST_F(TutorialVault, TheFinishedDemoHoldsTheWholeStory) {
  ASSERT_TRUE(prepare());
  struct Expect {
    const char* what;
    const char* sql;
    int64_t rows;
  };
  const Expect counts[] = {
      {"folders", "SELECT count(*) FROM folders", 1},
      {"contexts", "SELECT count(*) FROM contexts", 3},
      {"thoughts", "SELECT count(*) FROM entries", 44},
      {"plain thoughts", "SELECT count(*) FROM entries WHERE kind = 'thought'", 22},
      {"actions", "SELECT count(*) FROM entries WHERE kind = 'action'", 9},
      {"questions", "SELECT count(*) FROM entries WHERE kind = 'question'", 6},
      {"facts", "SELECT count(*) FROM entries WHERE kind = 'fact'", 4},
      {"insights", "SELECT count(*) FROM entries WHERE kind = 'insight'", 2},
      {"observations", "SELECT count(*) FROM entries WHERE kind = 'observation'", 1},
      {"answers", "SELECT count(*) FROM links WHERE relation = 'answers' AND deleted_at IS NULL", 4},
      {"resolved", "SELECT count(*) FROM entries WHERE state = 'resolved'", 7},
      {"dropped", "SELECT count(*) FROM entries WHERE state = 'dropped'", 1},
      {"in progress", "SELECT count(*) FROM entries WHERE in_progress = 1", 3},
      {"considered", "SELECT count(*) FROM entries WHERE considered = 1", 1},
      {"highlights", "SELECT count(*) FROM highlights", 2},
      {"tasks", "SELECT count(*) FROM captures WHERE triage_state = 'inbox' AND source = 'hotkey'", 7},
      {"subtasks", "SELECT count(*) FROM captures WHERE parent_id IS NOT NULL", 2},
      {"starred", "SELECT count(*) FROM captures WHERE priority = 1", 1},
      {"done", "SELECT count(*) FROM captures WHERE done_at IS NOT NULL", 1},
      {"notebooks", "SELECT count(*) FROM explorations", 3},
      {"in Knowledge", "SELECT count(*) FROM explorations WHERE destination = 'knowledge'", 2},
      {"notes", "SELECT count(*) FROM exploration_notes WHERE deleted_at IS NULL", 9},
      {"notebook links", "SELECT count(*) FROM exploration_thought_links WHERE deleted_at IS NULL", 7},
      {"AI switched on", "SELECT count(*) FROM context_ai_policy WHERE enabled = 1", 1},
      {"clients allowed to propose", "SELECT count(*) FROM ai_clients WHERE may_propose = 1", 1},
      {"proposals waiting", "SELECT count(*) FROM exploration_generations WHERE status = 'review'", 1},
      {"proposed notes", "SELECT count(*) FROM exploration_note_proposals", 4},
      {"access-log rows", "SELECT count(*) FROM ai_client_access_log WHERE tool = 'propose_notes' AND outcome = 'ok'", 1},
  };
  // EXPECT rather than ASSERT, so one wrong total does not hide the others; the label tells which
  // query failed.
  for (const auto& c : counts) EXPECT_EQ(count(c.sql), c.rows) << c.what;
}

// An age is the preparing time less the stored time, so a larger number means an earlier row.
// Taking max() of a time column gives the newest row, and if that is at least a minute old, so are
// all the others in the column.
TEST_F(TutorialVault, EveryWriteCarriesItsPlaceInTheLastThreeDays) {
  ASSERT_TRUE(prepare());
  // The clock starts 74 hours back and one step is three minutes: 74 h less 3 min is 73 h 57 min,
  // and the context, one step later, is at 73 h 54 min.
  EXPECT_EQ(before_now("SELECT created_at FROM folders WHERE name = 'Development'"), 73 * kHour + 57 * kMinute);
  EXPECT_EQ(before_now("SELECT created_at FROM contexts WHERE title = 'Build a desktop app'"), 73 * kHour + 54 * kMinute);
  // The age equals start_phase(72) followed by one tick: 72 h less two steps of three minutes is
  // 71 h 54 min.
  EXPECT_EQ(before_now("SELECT min(e.created_at) FROM entries e JOIN contexts c ON c.id = e.context_id "
                       "WHERE c.title = 'Build a desktop app'"),
            71 * kHour + 54 * kMinute);
  // The same sum from 3 hours: two steps later is 2 h 54 min.
  EXPECT_EQ(before_now("SELECT min(created_at) FROM captures"), 2 * kHour + 54 * kMinute);
  // One hour less two steps gives 54 minutes, six minutes after the last change to the notebook
  // checked next.
  EXPECT_EQ(before_now("SELECT created_at FROM exploration_generations"), 54 * kMinute);
  EXPECT_EQ(before_now("SELECT max(updated_at) FROM explorations WHERE title = 'Coast weekend'"), 60 * kMinute);
  // Nothing later than a minute before preparing, the change log and revisions included.
  for (const char* sql : {"SELECT max(at) FROM change_log", "SELECT max(created_at) FROM revisions",
                          "SELECT max(updated_at) FROM entries", "SELECT max(updated_at) FROM captures",
                          "SELECT max(last_active_at) FROM contexts", "SELECT max(updated_at) FROM exploration_notes"})
    EXPECT_GE(before_now(sql), kMinute) << sql;
  // The user's own writes moved the contexts' activity times.
  EXPECT_EQ(before_now("SELECT last_active_at FROM contexts WHERE title = 'Plan a weekend trip'"),
            before_now("SELECT max(e.created_at) FROM entries e JOIN contexts c ON c.id = e.context_id "
                       "WHERE c.title = 'Plan a weekend trip'"));
}

TEST_F(TutorialVault, TheStoryIsArrangedAsTheTourExpects) {
  ASSERT_TRUE(prepare());
  EXPECT_EQ(text("SELECT f.name FROM contexts c JOIN folders f ON f.id = c.folder_id "
                 "WHERE c.title = 'Build a desktop app'"),
            "Development");
  // With the one context in Development, these two make up the three in the vault.
  EXPECT_EQ(count("SELECT count(*) FROM contexts WHERE folder_id IS NULL"), 2);

  // Counts the answers only while the question is resolved, so a question left open gives 0 even
  // if it has answer links. The text is pasted between single quotes, so a question passed here
  // must not contain an apostrophe.
  auto answers_of = [&](std::string_view question) {
    return count("SELECT count(*) FROM links l JOIN entries q ON q.id = l.to_id WHERE l.relation = 'answers' "
                 "AND q.state = 'resolved' AND q.body = '" + std::string(question) + "'");
  };
  // The three questions have 2 + 1 + 1 answers, which accounts for all 4 links in the table of
  // totals.
  EXPECT_EQ(answers_of("Which toolkit should I build it with?"), 2);
  EXPECT_EQ(answers_of("Why did my validation loss rise while the training loss kept falling?"), 1);
  EXPECT_EQ(answers_of("Who is driving?"), 1);

  // Text and colour are joined with a bar so that one comparison checks both.
  EXPECT_EQ(text("SELECT quoted_text || '|' || color FROM highlights h JOIN entries e ON e.id = h.entry_id "
                 "WHERE e.body LIKE 'Sketching the screen%'"),
            "search matters more than folders|green");
  EXPECT_EQ(text("SELECT start_offset || '-' || end_offset FROM highlights WHERE color = 'yellow'"), "9-34");

  // Two of the three notebooks are in Knowledge; this is the third, which has no destination yet.
  EXPECT_EQ(count("SELECT count(*) FROM explorations WHERE title = 'Coast weekend' AND destination IS NULL"), 1);
  // A bracketed subquery, pasted below where the notebook's id is needed.
  const std::string overfitting = "(SELECT id FROM explorations WHERE title = 'Overfitting, in my own words')";
  // The inner query sorts by position before the titles are joined, so this checks the order of
  // the top-level notes as well as their presence.
  EXPECT_EQ(text("SELECT group_concat(title, ', ') FROM (SELECT title FROM exploration_notes WHERE exploration_id = " +
                 overfitting + " AND parent_id IS NULL ORDER BY position)"),
            "What it looks like, What helps");
  EXPECT_EQ(text("SELECT group_concat(c.title, ', ') FROM (SELECT n.title FROM exploration_notes n "
                 "JOIN exploration_notes p ON p.id = n.parent_id WHERE p.title = 'What helps' ORDER BY n.position) c"),
            "Dropout, Early stopping");

  EXPECT_EQ(text("SELECT title FROM exploration_generations"), "Release checklist for the app");
  // One root and three direct children make the 4 proposed notes, so none is nested deeper.
  EXPECT_EQ(count("SELECT count(*) FROM exploration_note_proposals WHERE parent_proposal_id IS NULL"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM exploration_note_proposals p JOIN exploration_note_proposals r "
                  "ON r.id = p.parent_proposal_id WHERE r.parent_proposal_id IS NULL"),
            3);
  // Each proposed note cites two thoughts of the desktop-app context.
  EXPECT_EQ(count("SELECT count(*) FROM exploration_note_proposals p, json_each(p.sources) s "
                  "JOIN entries e ON e.id = json_extract(s.value, '$.id') JOIN contexts c ON c.id = e.context_id "
                  "WHERE c.title = 'Build a desktop app'"),
            8);
}

// The guided tour sends the user to these items by their words.
TEST_F(TutorialVault, EverythingTheTourQuotesIsThere) {
  ASSERT_TRUE(prepare());
  // Some of these check a state as well as the words: the add-book action must have a child, the
  // shelf-or-tag question must still be open, and the proposal must still be waiting.
  const char* quoted[] = {
      "SELECT count(*) FROM contexts WHERE title IN "
      "('Build a desktop app', 'Learn machine learning', 'Plan a weekend trip')",
      "SELECT count(*) FROM contexts c JOIN folders f ON f.id = c.folder_id "
      "WHERE c.title = 'Build a desktop app' AND f.name = 'Development'",
      "SELECT count(*) FROM entries e WHERE body = 'Build the add-book form' "
      "AND EXISTS (SELECT 1 FROM entries c WHERE c.parent_id = e.id)",
      "SELECT count(*) FROM entries WHERE body = 'Should books be grouped by shelf or by tag?' AND state = 'open'",
      "SELECT count(*) FROM exploration_generations WHERE title = 'Release checklist for the app' AND status = 'review'",
      "SELECT count(*) FROM ai_clients WHERE name = 'Example assistant'",
      "SELECT count(*) FROM explorations WHERE title = 'Overfitting, in my own words' AND destination = 'knowledge'",
      "SELECT count(*) FROM explorations WHERE title = 'Coast weekend' AND destination IS NULL",
      "SELECT count(*) FROM exploration_notes n JOIN explorations x ON x.id = n.exploration_id "
      "WHERE x.destination = 'knowledge' AND n.body LIKE '%memorising%'",
  };
  for (const char* sql : quoted) EXPECT_GE(count(sql), 1) << sql;
  // The loop is content with one match, which a single title would give; all three contexts must
  // be there.
  EXPECT_EQ(count(quoted[0]), 3);
}

// The second vault has another device name and a preparing time five days later, so anything taken
// from the real clock would make the two stories differ.
TEST_F(TutorialVault, SeedingAnotherVaultGivesTheSameStoryAtItsOwnTimes) {
  ASSERT_TRUE(prepare());
  testing::TempDir other_dir;
  auto other = open_vault(other_dir / "vault", "dev-2");
  ASSERT_TRUE(other) << other.error().display();
  const int64_t later = kPrepareAt + 5 * 24 * kHour;
  ASSERT_TRUE(prepare_tutorial_vault(*other, later));
  // Each line holds the age and not the stored time. A first thought 71 h 54 min old reads
  // 258840000 in both vaults, though the stored times lie 432,000,000 ms apart. Sorting by rid
  // settles equal times.
  auto story = [](sql::Connection& conn, int64_t now) {
    return testing::query_text(conn, "SELECT group_concat(line, char(10)) FROM (SELECT kind || ' ' || state || ' ' || "
                                     "(" + std::to_string(now) + " - created_at) || ' ' || body AS line "
                                     "FROM entries ORDER BY created_at, rid)");
  };
  EXPECT_EQ(story(db(), kPrepareAt), story(other->shared->writer, later));
  // The fixture knows only its own vault, so this one is closed here, while its directory is still
  // in scope.
  close_vault(*other->shared);
}

TEST_F(TutorialVault, AReadyVaultIsLeftAlone) {
  ASSERT_TRUE(prepare());
  const int64_t rows = change_rows();
  auto again = prepare();
  ASSERT_TRUE(again) << again.error().display();
  // The call succeeded but holds no id: nothing was seeded. A refusal would have been an error
  // instead.
  EXPECT_FALSE(*again);
  EXPECT_EQ(change_rows(), rows);
}

TEST_F(TutorialVault, VaultsThatAreNotFreshAreRefusedWithoutAWrite) {
  struct Case {
    const char* what;
    const char* sql;
    std::string_view refusal;
  };
  // A deleted context still counts as the user's own data, and an environment mark without a
  // tutorial_seed row counts as an unfinished seed.
  const Case cases[] = {
      {"only a deleted context",
       "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, deleted_at) "
       "VALUES ('c1', 'Mine', 1, 1, 1, 2)",
       kTutorialOwnDataText},
      {"a seed that stopped half-way", "INSERT INTO app_meta(key, value) VALUES ('environment', 'tutorial')",
       kTutorialUnfinishedText},
  };
  // Each case gets a vault of its own, so the row of one cannot cause the refusal of the next.
  for (const auto& c : cases) {
    testing::TempDir dir;
    auto v = open_vault(dir / "vault", "dev");
    ASSERT_TRUE(v);
    must_exec(v->shared->writer, c.sql);
    // Counted after the case's own insert, since the second case adds an app_meta row itself; only
    // a row added by preparing would change the number.
    const int64_t meta = testing::query_int(v->shared->writer, "SELECT count(*) FROM app_meta");
    auto refused = prepare_tutorial_vault(*v, kPrepareAt);
    ASSERT_FALSE(refused) << c.what;
    EXPECT_EQ(refused.error().kind(), ErrorKind::Invalid) << c.what;
    EXPECT_EQ(refused.error().text(), c.refusal) << c.what;
    EXPECT_EQ(testing::query_int(v->shared->writer, "SELECT count(*) FROM app_meta"), meta) << c.what;
    EXPECT_EQ(testing::query_int(v->shared->writer, "SELECT count(*) FROM change_log"), 0) << c.what;
    close_vault(*v->shared);
  }
}

// The environment mark is written before the story and tutorial_seed only once it is complete. A
// failure in between leaves the first without the second, which is how the vault is recognised as
// unfinished.
TEST_F(TutorialVault, ASeedThatFailsLeavesTheVaultUnfinishedAndTheClockFree) {
  // The trigger aborts the first insert into captures, and its message must reach the caller in
  // the error.
  must_exec(db(), "CREATE TRIGGER no_captures BEFORE INSERT ON captures BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
  auto failed = prepare();
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().display().find("disk says no"), std::string::npos) << failed.error().display();
  EXPECT_EQ(vault_.shared->clock_override.load(), 0);
  EXPECT_EQ(text("SELECT value FROM app_meta WHERE key = 'environment'"), "tutorial");
  EXPECT_EQ(count("SELECT count(*) FROM app_meta WHERE key = 'tutorial_seed'"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM entries"), 44);  // every thought came before the Inbox
  EXPECT_EQ(*vault_environment(vault_), VaultEnvironment::TutorialUnfinished);
}

// A span is the start and the end of a phrase, the end not included, and a phrase that does not
// occur gives none.
TEST(DemoSpans, PhrasesAreMeasuredInUtf16Units) {
  struct Case {
    std::string_view body, phrase;
    std::optional<std::pair<int64_t, int64_t>> span;
  };
  // In the second case c, a, f, é and the space take units 0 to 4, so "au" is 5 to 7; counted in
  // bytes it would start at 6. In the third the emoji takes units 3 and 4 and the space 5, so
  // "then" starts at 6.
  const Case cases[] = {
      {"plain words here", "words", std::pair<int64_t, int64_t>{6, 11}},
      {"café au lait", "au", std::pair<int64_t, int64_t>{5, 7}},         // é is one unit, two bytes
      {"ok \xF0\x9F\x98\x80 then", "then", std::pair<int64_t, int64_t>{6, 10}},  // an emoji is two units
      {"\xE2\x82\xAC€ sign", "€", std::pair<int64_t, int64_t>{0, 1}},  // the first occurrence
      {"no such thing", "missing", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(utf16_span_of(c.body, c.phrase), c.span) << c.body;
}

// The third field is the parent's index in the same table and must be smaller than the row's own,
// so that one pass down the table meets each parent before its children.
TEST(DemoNotes, AParentMustComeEarlierInItsTable) {
  // Rows 1 and 2 point back to 0 and 1, which is allowed. In the next tables row 0 names itself,
  // then row 1, and both must be refused.
  const DemoNote ordered[] = {{"a", "x", std::nullopt}, {"b", "y", 0}, {"c", "z", 1}};
  const DemoNote self[] = {{"a", "x", 0}};
  const DemoNote later[] = {{"a", "x", 1}, {"b", "y", std::nullopt}};
  EXPECT_TRUE(demo_notes_are_ordered(ordered));
  EXPECT_FALSE(demo_notes_are_ordered(self));
  EXPECT_FALSE(demo_notes_are_ordered(later));
}

}  // namespace
}  // namespace mor
