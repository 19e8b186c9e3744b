/*
 * Runs the two notebook tools through the tool call entry point against a vault filled with notes
 * from shared and hidden contexts. The tests cover which notebooks are listed and in what order,
 * paging by limit and cursor, the text budget, the hiding of withheld notes, and which sources a
 * note shows. Rows that the helpers do not produce, such as a deleted notebook or a second
 * generation, are written straight into the database with SQL.
 */
#include "core/services/mcp/notebook_tools.h"

#include <gtest/gtest.h>

#include "core/services/proposals/proposal_test_vault.h"
#include "core/services/vault_operations.h"

namespace mor {
namespace {

using testing::expect_refusal;
using testing::must_exec;

class NotebookTools : public testing::ProposalTestVault {
 protected:
  // A failed call is recorded as a test failure and gives an empty object, so the test goes on
  // instead of reading a missing reply.
  Json read(const Json& args) {
    auto reply = call("read_notebook", args);
    EXPECT_TRUE(reply) << args.dump() << ": " << reply.error().display();
    return reply ? *reply : Json::object();
  }
  static std::vector<std::string> note_ids(const Json& reply) {
    std::vector<std::string> ids;
    for (const Json& n : reply["notes"]) ids.push_back(n["id"]);
    return ids;
  }
  std::vector<std::string> listed() {
    auto reply = call("list_notebooks", Json::object());
    EXPECT_TRUE(reply) << reply.error().display();
    std::vector<std::string> ids;
    if (reply)
      for (const Json& n : (*reply)["notebooks"]) ids.push_back(n["id"]);
    return ids;
  }
  // Five readable notes at the top level.
  void five_notes() {
    // The loop index goes in as the last argument, so the notes read back as n0 to n4. The paging
    // tests depend on that order, since a cursor of 2 must land on n2.
    notebook("nb", "Tide tables");
    for (int i = 0; i < 5; ++i)
      generated_note("n" + std::to_string(i), "nb", "Note " + std::to_string(i), "text", {shared_}, "", i);
  }
};

// Each notebook that should be missing fails for one reason of its own: outside Knowledge,
// deleted, only hidden sources, or only a handwritten note.
TEST_F(NotebookTools, OnlyKnowledgeNotebooksWithAReadableNoteAreListed) {
  notebook("plain", "Readable");
  generated_note("p1", "plain", "One", "text", {shared_});
  notebook("mixed", "Title withheld");
  generated_note("m1", "mixed", "Seen", "text", {shared_});
  generated_note("m2", "mixed", "Unseen", "text", {hidden_});
  notebook("outside", "Not in Knowledge", false);
  generated_note("o1", "outside", "One", "text", {shared_});
  notebook("gone", "Deleted");
  generated_note("g1", "gone", "One", "text", {shared_});
  must_exec(db(), "UPDATE explorations SET deleted_at = 5 WHERE id = 'gone'");
  notebook("private", "Private only");
  generated_note("x1", "private", "One", "text", {hidden_});
  notebook("handwritten", "By hand");
  user_note("u1", "handwritten", "One", "text");

  auto reply = call("list_notebooks", Json{{"anything", "is ignored"}});
  ASSERT_TRUE(reply) << reply.error().display();
  Json notebooks = (*reply)["notebooks"];
  // Sorted by id because the order of the list is not under test here.
  std::sort(notebooks.begin(), notebooks.end(), [](const Json& a, const Json& b) { return a["id"] < b["id"]; });
  // One withheld note is enough to turn the title of "mixed" into null, while the notebook itself
  // stays listed.
  EXPECT_EQ(notebooks, (Json{{{"id", "mixed"}, {"title", nullptr}, {"visible_notes", 1}, {"withheld_notes", 1}},
                             {{"id", "plain"}, {"title", "Readable"}, {"visible_notes", 1}, {"withheld_notes", 0}}}));
  EXPECT_EQ(read(Json{{"id", "mixed"}})["title"], nullptr);
  // Every reason gives the same refusal as an id that does not exist.
  for (const char* id : {"outside", "gone", "private", "handwritten", "no-such"})
    expect_refusal(call("read_notebook", Json{{"id", id}}), "not_found",
                   "no notebook with this id is shared with this client");

  // With the AI switch off in both contexts, the notebooks listed above drop out as well.
  ASSERT_TRUE(set_context_ai_enabled(vault_, shared_, false));
  ASSERT_TRUE(set_context_ai_enabled(vault_, other_, false));
  EXPECT_EQ(listed(), std::vector<std::string>{});
}

TEST_F(NotebookTools, TheFiveHundredAndFirstNotebookIsLeftOut) {
  for (int i = 0; i < 501; ++i) {
    // Counting from 1000 keeps each id at four digits, so text order and number order agree.
    const std::string id = "nb-" + std::to_string(1000 + i);
    notebook(id, "Book");
    generated_note(id + "-n", id, "One", "text", {shared_});
  }
  // Only this notebook gets a newer time, which moves it from the middle of the id order to the
  // front.
  must_exec(db(), "UPDATE explorations SET updated_at = 2 WHERE id = 'nb-1250'");
  const std::vector<std::string> ids = listed();
  // The moved notebook takes one place and the other 499 go to nb-1000 up to nb-1499 without it.
  ASSERT_EQ(ids.size(), 500u);
  EXPECT_EQ(ids.front(), "nb-1250");  // most recently changed first
  EXPECT_EQ(ids.back(), "nb-1499");   // then by id, so nb-1500 is the one left out
}

TEST_F(NotebookTools, TheLimitAndCursorWalkTheReadableNotes) {
  five_notes();
  // The first three steps follow one walk, each passing on the cursor the step before returned.
  // The rest try the edges: a limit equal to the number of notes, a leading plus, a cursor just
  // past the end, and the largest cursor that parses. The last two give an empty page, not a
  // refusal.
  struct Step {
    Json args;
    std::vector<std::string> notes;
    Json next;
  } steps[] = {
      {Json{{"id", "nb"}, {"limit", 2}}, {"n0", "n1"}, "2"},
      {Json{{"id", "nb"}, {"limit", 2}, {"cursor", "2"}}, {"n2", "n3"}, "4"},
      {Json{{"id", "nb"}, {"limit", 2}, {"cursor", "4"}}, {"n4"}, nullptr},
      {Json{{"id", "nb"}, {"limit", 5}}, {"n0", "n1", "n2", "n3", "n4"}, nullptr},
      {Json{{"id", "nb"}, {"cursor", "+3"}}, {"n3", "n4"}, nullptr},
      {Json{{"id", "nb"}, {"cursor", "5"}}, {}, nullptr},
      {Json{{"id", "nb"}, {"cursor", "18446744073709551615"}}, {}, nullptr},
  };
  for (const Step& s : steps) {
    const Json reply = read(s.args);
    EXPECT_EQ(note_ids(reply), s.notes) << s.args.dump();
    EXPECT_EQ(reply["next_cursor"], s.next) << s.args.dump();
    // The total stays at 5 on each page, including the empty ones.
    EXPECT_EQ(reply["notes_total"], 5) << s.args.dump();
  }
}

TEST_F(NotebookTools, ACursorThisServerDidNotGiveIsRefused) {
  five_notes();
  // The long number is 2^64, one more than the largest cursor that parses.
  for (const char* cursor : {"-1", "2.0", "1e2", "0x10", "++1", "+", " 2", "18446744073709551616", "two"})
    expect_refusal(call("read_notebook", Json{{"id", "nb"}, {"cursor", cursor}}), "invalid",
                   "`cursor` is not one this server gave");
  // A JSON number is refused for its type, with other words than a malformed text.
  expect_refusal(call("read_notebook", Json{{"id", "nb"}, {"cursor", 2}}), "invalid",
                 "`cursor` must be non-empty text");
  expect_refusal(call("read_notebook", Json{{"id", "nb"}, {"outline", "yes"}}), "invalid",
                 "`outline` must be true or false");
  // One above kReadNotebookMaxLimit.
  expect_refusal(call("read_notebook", Json{{"id", "nb"}, {"limit", 201}}), "invalid",
                 "`limit` must be a whole number from 1 to 200");
}

TEST_F(NotebookTools, NotesThatDoNotFitTheBudgetArePassedOverAndCounted) {
  // In the first case 130,000 is over the budget alone but is taken as the first note, and then
  // even 10 more do not fit. In the last case the sum is exactly 120,000, which still fits.
  struct Case {
    std::vector<size_t> sizes;  // title and text together
    std::vector<std::string> listed;
    int passed_over;
  } cases[] = {
      {{130'000, 10, 10}, {"s0"}, 2},
      {{50'000, 80'000, 10'000}, {"s0", "s2"}, 1},
      {{60'000, 60'000}, {"s0", "s1"}, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string nb = "budget-" + std::to_string(++n);
    notebook(nb, "Budget");
    // The title "T" counts as one character, so the text is made one shorter to reach the wanted
    // size.
    for (size_t i = 0; i < c.sizes.size(); ++i)
      generated_note(nb + "s" + std::to_string(i), nb, "T", std::string(c.sizes[i] - 1, 'x'), {shared_}, "",
                     static_cast<int>(i));
    const Json reply = read(Json{{"id", nb}});
    std::vector<std::string> want;
    want.reserve(c.listed.size());
    for (const std::string& id : c.listed) want.push_back(nb + id);
    EXPECT_EQ(note_ids(reply), want) << nb;
    EXPECT_EQ(reply["notes_not_shown_for_size"], c.passed_over) << nb;
    // Only the limit sets a cursor, so notes passed over for size are reported by their count
    // alone.
    EXPECT_EQ(reply["next_cursor"], nullptr) << nb;
    // The outline counts titles alone, so everything fits.
    EXPECT_EQ(note_ids(read(Json{{"id", nb}, {"outline", true}})).size(), c.sizes.size()) << nb;
  }
}

TEST_F(NotebookTools, WithheldNotesAreCountedAndNeverShown) {
  // The tree is top, then secret beneath it, then below beneath secret, with sibling as a second
  // child of top. Only secret draws on the hidden context.
  notebook("nb", "Estuary");
  generated_note("top", "nb", "Top", "top text", {shared_}, "", 0);
  generated_note("secret", "nb", "Secret", "secret text", {hidden_}, "top", 0);
  generated_note("below", "nb", "Below", "below text", {shared_}, "secret", 0);
  generated_note("sibling", "nb", "Sibling", "sibling text", {shared_}, "top", 1);
  const Json full = read(Json{{"id", "nb"}});
  EXPECT_EQ(note_ids(full), (std::vector<std::string>{"top", "below", "sibling"}));
  EXPECT_EQ(full["notes_total"], 3);
  EXPECT_EQ(full["withheld_notes"], 1);
  EXPECT_EQ(full["title"], nullptr);
  // The parent of "below" is the withheld note, so no parent is named, yet its depth of 2 is kept.
  EXPECT_FALSE(full["notes"][1].contains("parent"));
  EXPECT_EQ(full["notes"][1]["depth"], 2);
  EXPECT_EQ(full["notes"][2]["parent"], "top");
  EXPECT_EQ(full["notes"][0], (Json{{"depth", 0}, {"id", "top"}, {"sources", {{{"context_id", shared_}, {"id", shared_},
                                                                             {"type", "context"}}}},
                                    {"text", "top text"}, {"title", "Top"},
                                    {"written_by", "a conversion (unchanged since)"}}));
  // The refusal for a withheld note must match, word for word, the one for a note that does not
  // exist.
  expect_refusal(call("read_notebook", Json{{"id", "nb"}, {"note_id", "secret"}}), "not_found",
                 "no note with this id is shared with this client");
  expect_refusal(call("read_notebook", Json{{"id", "nb"}, {"note_id", "no-such"}}), "not_found",
                 "no note with this id is shared with this client");

  // The withheld note inside the range is skipped without ending the subtree, so "below" is still
  // reached.
  const Json beneath = read(Json{{"id", "nb"}, {"note_id", "top"}, {"outline", true}});
  EXPECT_EQ(note_ids(beneath), (std::vector<std::string>{"top", "below", "sibling"}));
  EXPECT_EQ(beneath["outline"], true);
  // An outline entry carries the length of "top text", 8, in place of the text and the sources.
  EXPECT_EQ(beneath["notes"][0], (Json{{"depth", 0}, {"id", "top"}, {"text_chars", 8}, {"title", "Top"},
                                       {"written_by", "a conversion (unchanged since)"}}));
  // The note after the chosen one must be deeper to be included, so a note without children comes
  // back alone.
  EXPECT_EQ(note_ids(read(Json{{"id", "nb"}, {"note_id", "sibling"}})), std::vector<std::string>{"sibling"});
}

TEST_F(NotebookTools, OnlySourcesOfTheLatestGenerationInASharedContextAreShown) {
  notebook("nb", "Shoals");
  generated_note("n", "nb", "Mixed", "text", {shared_});
  const std::string t1 = thought(shared_, "Shared thought");
  // A second generation for the same note, whose source rows are added below.
  must_exec(db(), "INSERT INTO exploration_generations(id, context_id, method, scope, status, provider, created_at, "
                  "updated_at) VALUES ('later', '" + shared_ + "', 'map_reduce@3', '{}', 'applied', 'anthropic', 2, 2)");
  // The context goes into the SQL unquoted so that a caller can pass NULL; an id must bring its
  // own quotes.
  auto source = [&](const std::string& id, const std::string& type, const std::string& source_id,
                    const std::string& context) {
    must_exec(db(), "INSERT INTO exploration_note_sources(id, note_id, generation_id, source_type, source_id, "
                    "context_id, created_at) VALUES ('" + id + "', 'n', 'later', '" + type + "', '" + source_id +
                        "', " + context + ", 3)");
  };
  // The first generation's source (the context itself) is no longer the note's; a source
  // recorded without a context is not shown.
  source("s-a", "entry", t1, "'" + shared_ + "'");
  source("s-b", "ref", "loose-ref", "NULL");
  const Json notes = read(Json{{"id", "nb"}})["notes"];
  ASSERT_EQ(notes.size(), 1u);
  // The stored type "entry" is told to the client as "thought".
  EXPECT_EQ(notes[0]["sources"], (Json{{{"context_id", shared_}, {"id", t1}, {"type", "thought"}}}));
}

}  // namespace
}  // namespace mor
