/*
 * Checks the order, filter and limit of the access log, the client names joined to it, and the
 * decoding of subjects. The tests insert log rows directly, with chosen times and ids, and then
 * read them back through read_access_log.
 */
#include "core/services/ai/access_log.h"

#include <gtest/gtest.h>

#include "core/services/vault_operations.h"
#include "core/testing/vault_test.h"

namespace mor {
namespace {

using testing::must_exec;

class AccessLog : public testing::VaultTest {
 protected:
  // The values are pasted into the SQL text, so they must not contain a single quote. The order of
  // the calls counts too, since rows with equal times are sorted by insertion.
  void log(const std::string& id, const std::string& client, int64_t at, const std::string& subjects = "[]",
           const std::string& outcome = "ok") {
    must_exec(db(), "INSERT INTO ai_client_access_log(id, client_id, tool, subjects, outcome, at) VALUES ('" + id +
                        "', '" + client + "', 'read_context', '" + subjects + "', '" + outcome + "', " +
                        std::to_string(at) + ")");
  }
  std::vector<std::string> ids(const std::optional<std::string>& client, int64_t limit) {
    auto read = read_access_log(vault_, client, limit);
    EXPECT_TRUE(read) << read.error().display();
    std::vector<std::string> out;
    // After a failed read the loop runs over an empty list, so the test reports the error and goes
    // on.
    for (const auto& e : read.value_or(std::vector<AccessLogEntry>{})) out.push_back(e.id);
    return out;
  }
};

TEST_F(AccessLog, NewestFirstAndTheLaterInsertedFirstWithinAMillisecond) {
  log("b", "k1", 5);
  log("a", "k2", 5);
  log("z", "k1", 3);
  log("y", "k1", 9);
  // "a" and "b" share time 5, and "a" comes first because it was inserted later, not because of
  // its id; "z" was inserted after both but has the earlier time 3.
  EXPECT_EQ(ids(std::nullopt, 10), (std::vector<std::string>{"y", "a", "b", "z"}));
  EXPECT_EQ(ids(std::string("k1"), 10), (std::vector<std::string>{"y", "b", "z"}));
  // The limit applies after sorting: it keeps the newest two, not the first two inserted.
  EXPECT_EQ(ids(std::nullopt, 2), (std::vector<std::string>{"y", "a"}));
  EXPECT_TRUE(ids(std::string("nobody"), 10).empty());
}

TEST_F(AccessLog, NamesTheClientOrNothingAndAnyRemovedOneStill) {
  auto client = register_ai_client(vault_, "Desk helper");
  ASSERT_TRUE(client);
  // Removed before its log row is written: the name must still be found, so removal has to leave
  // the client's row and name in place.
  ASSERT_TRUE(remove_ai_client(vault_, client->id));
  log("known", client->id, 2, R"(["c1","n1"])", "refused");
  // No client has this id, so the row tests that the join keeps it with an empty name. Its time 1
  // puts it after "known".
  log("stray", "k-unregistered", 1);
  auto read = read_access_log(vault_, std::nullopt, 10);
  ASSERT_TRUE(read) << read.error().display();
  ASSERT_EQ(read->size(), 2u);
  const auto& known = (*read)[0];
  EXPECT_EQ(known.client_name, "Desk helper");
  EXPECT_EQ(known.tool, "read_context");
  EXPECT_EQ(known.subjects, (std::vector<std::string>{"c1", "n1"}));
  EXPECT_EQ(known.outcome, "refused");
  EXPECT_EQ(known.at, 2);
  EXPECT_EQ((*read)[1].client_name, "");
}

TEST(AccessSubjects, AnythingButAJsonArrayOfStringsIsNone) {
  struct Case {
    std::string_view text;
    std::vector<std::string> subjects;
  };
  // White space around the array is accepted, but a stray x before the closing bracket, a missing
  // bracket, a number among the strings or a bare string gives none. An empty array and an empty
  // text give the same result.
  const Case cases[] = {
      {R"(["c1", "c2"])", {"c1", "c2"}},
      {" [\"c1\"]\n ", {"c1"}},
      {"[]", {}},
      {R"(["c1", 2])", {}},
      {R"({"id": "c1"})", {}},
      {R"("c1")", {}},
      {R"(["c1"] x)", {}},
      {R"(["c1")", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_access_subjects(c.text), c.subjects) << c.text;
}

}  // namespace
}  // namespace mor
