#include <gtest/gtest.h>

#include "app/commands/command_table_test.h"
#include "core/testing/fixture_db.h"

namespace mor::app {
namespace {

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
  size_t entries(const std::string& name, const char* args) {
    return Json::parse(ok(name, args))["entries"].size();
  }
};

TEST_F(SearchCommands, SearchAndArchiveSearchAnswerSixListsWithTheGivenLimit) {
  EXPECT_EQ(entries("search", R"({"query": "moor"})"), 3u);
  EXPECT_EQ(entries("search", R"({"query": "moor", "limit": null})"), 3u);
  EXPECT_EQ(entries("search", R"({"query": "moor", "limit": 2})"), 2u);
  EXPECT_EQ(entries("archive_search", R"({"query": "moor", "limit": 40})"), 1u);
  EXPECT_EQ(ok("archive_search", R"({"query": "moor"})"),
            R"({"contexts":[],"entries":[{"entity_type":"entry","id":"e-old","context_id":"old",)"
            R"("context_title":"Shelved","title":"mooring put away","snippet":"«mooring» put away","kind":"fact",)"
            R"("updated_at":1,"notebook_id":null}],"captures":[],"references":[],"checkpoints":[],"notes":[]})");
  EXPECT_EQ(ok("search", R"({"query": "  -- "})"),
            R"({"contexts":[],"entries":[],"captures":[],"references":[],"checkpoints":[],"notes":[]})");
}

TEST_F(SearchCommands, ArgumentsAreCheckedBeforeTheSearchRuns) {
  struct Case {
    std::string name;
    const char* args;
    std::string text;
  };
  const Case cases[] = {
      {"search", R"({})", "invalid args `query` for command `search`: command search missing required key query"},
      {"search", R"({"query": 3})", "invalid args `query` for command `search`: invalid type, expected a string"},
      {"archive_search", R"({"query": "x", "limit": 1.5})",
       "invalid args `limit` for command `archive_search`: invalid type, expected a signed 64-bit integer"},
  };
  for (const auto& c : cases) {
    auto reply = call(c.name, c.args);
    EXPECT_FALSE(reply.ok) << c.args;
    EXPECT_EQ(dump(reply), c.text);
  }
}

}  // namespace
}  // namespace mor::app
