/*
 * Checks the three search commands through the command table: their exact reply JSON, the effect
 * of the limit, and the wording for wrong arguments. The set-up gives matching entries in a live
 * and in an archived context, which lets the counts show that each search stays on its own side.
 * Whole replies are compared as text, so a renamed, added or reordered key fails a test.
 */
#include <gtest/gtest.h>

#include "app/commands/command_table_test.h"
#include "core/testing/fixture_db.h"

namespace mor::app {
namespace {

// Four entries contain the word mooring: three in the live context and one in the archived one. A
// search that ignored the archive border would therefore find four.
class SearchCommands : public CommandTableTest {
 protected:
  void SetUp() override {
    CommandTableTest::SetUp();
    testing::must_exec(vault_.shared->writer, R"(
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c', 'Quay', 1, 1, 1);
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, archived_at) VALUES
        ('old', 'Shelved', 1, 1, 1, 2);
      INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES
        ('e1', 'c', 'fact', 'mooring one', 1, 1), ('e2', 'c', 'fact', 'mooring two', 1, 1),
        ('e3', 'c', 'fact', 'mooring three', 1, 1), ('e-old', 'old', 'fact', 'mooring put away', 1, 1);
    )");
  }
  // Counts one of the six result lists; ok() already fails the test if the command is refused.
  size_t entries(const std::string& name, const char* args) {
    return Json::parse(ok(name, args))["entries"].size();
  }
};

TEST_F(SearchCommands, SearchAndArchiveSearchAnswerSixListsWithTheGivenLimit) {
  // The query is the beginning of a word and still matches mooring. Without a limit, and with a
  // null one, all three live entries come back; with 2 the list is cut.
  EXPECT_EQ(entries("search", R"({"query": "moor"})"), 3u);
  EXPECT_EQ(entries("search", R"({"query": "moor", "limit": null})"), 3u);
  EXPECT_EQ(entries("search", R"({"query": "moor", "limit": 2})"), 2u);
  // The limit is far above the number of matches, so 1 comes from the archive border and not from
  // cutting.
  EXPECT_EQ(entries("archive_search", R"({"query": "moor", "limit": 40})"), 1u);
  // The entry has no title of its own here, so its body fills that field, and the snippet marks
  // the whole matched word although only a part was typed.
  EXPECT_EQ(ok("archive_search", R"({"query": "moor"})"),
            R"({"contexts":[],"entries":[{"entity_type":"entry","id":"e-old","context_id":"old",)"
            R"("context_title":"Shelved","title":"mooring put away","snippet":"«mooring» put away","kind":"fact",)"
            R"("updated_at":1,"notebook_id":null}],"captures":[],"references":[],"checkpoints":[],"notes":[]})");
  // Nothing in this query is a word. The answer is six empty lists, not an error and not every
  // row.
  EXPECT_EQ(ok("search", R"({"query": "  -- "})"),
            R"({"contexts":[],"entries":[],"captures":[],"references":[],"checkpoints":[],"notes":[]})");
}

TEST_F(SearchCommands, KnowledgeSearchAnswersHitsSemanticAndPending) {
  // The note belongs to an exploration whose destination is knowledge, and the reply calls that
  // exploration a notebook.
  testing::must_exec(vault_.shared->writer, R"(
    INSERT INTO explorations(id, title, destination, created_at, updated_at) VALUES ('nb', 'Moorings', 'knowledge', 1, 2);
    INSERT INTO exploration_notes(id, exploration_id, title, body, position, created_at, updated_at) VALUES
      ('n', 'nb', 'Chains', 'anchor chain lengths', 0, 1, 3);
  )");
  // The hit was found by its words alone: keyword is true and semantic is false, both for the hit
  // and for the whole reply.
  EXPECT_EQ(ok("knowledge_search", R"({"query": "anchor", "limit": null})"),
            R"({"hits":[{"notebook_id":"nb","notebook_title":"Moorings","note_id":"n","note_title":"Chains",)"
            R"("excerpt":"«anchor» chain lengths","score":0.01639344262295082,"keyword":true,"semantic":false,)"
            R"("context_ids":[],"thoughts":[],"thoughts_total":0,"updated_at":3}],"semantic":false,"pending":1})");
  // A blank query gives an empty answer with nothing pending, although the same note is still in
  // the vault. A limit of 0 is accepted as an argument.
  EXPECT_EQ(ok("knowledge_search", R"({"query": " ", "limit": 0})"), R"({"hits":[],"semantic":false,"pending":0})");
}

// These replies are bare text naming the argument and the command, not an object with a code as
// failures of the search itself would be.
TEST_F(SearchCommands, ArgumentsAreCheckedBeforeTheSearchRuns) {
  struct Case {
    std::string name;
    const char* args;
    std::string text;
  };
  // The two kinds of limit differ: knowledge_search reads an unsigned number, so -1 is already
  // refused as an argument, while the other two read a signed one. Fractions and numbers written
  // as strings are refused, never rounded or converted.
  const Case cases[] = {
      {"search", R"({})", "invalid args `query` for command `search`: command search missing required key query"},
      {"search", R"({"query": 3})", "invalid args `query` for command `search`: invalid type, expected a string"},
      {"archive_search", R"({"query": "x", "limit": 1.5})",
       "invalid args `limit` for command `archive_search`: invalid type, expected a signed 64-bit integer"},
      {"knowledge_search", R"({"limit": 3})",
       "invalid args `query` for command `knowledge_search`: command knowledge_search missing required key query"},
      {"knowledge_search", R"({"query": "x", "limit": -1})",
       "invalid args `limit` for command `knowledge_search`: invalid type, expected a non-negative integer"},
      {"knowledge_search", R"({"query": "x", "limit": 2.5})",
       "invalid args `limit` for command `knowledge_search`: invalid type, expected a non-negative integer"},
      {"knowledge_search", R"({"query": "x", "limit": "4"})",
       "invalid args `limit` for command `knowledge_search`: invalid type, expected a non-negative integer"},
  };
  for (const auto& c : cases) {
    auto reply = call(c.name, c.args);
    EXPECT_FALSE(reply.ok) << c.args;
    EXPECT_EQ(dump(reply), c.text);
  }
}

}  // namespace
}  // namespace mor::app
