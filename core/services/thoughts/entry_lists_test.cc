/*
 * Checks order, filters, limits and failure of the three reading functions over one fixed set of
 * rows. SetUp adds thoughts to the contexts of the shared fixture, by_kind and marked reduce a
 * list to its ids, and most tests compare whole id sequences, so a missing, extra or misplaced row
 * shows up alike. Two tests go further: one captures the SQL of the marked list and asks for its
 * query plan, the other plants a kind word that the reader cannot parse.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/services/thoughts/entries_read.h"
#include "core/services/thoughts/thought_fixture.h"

namespace mor {
namespace {

using testing::must_exec;
using Ids = std::vector<std::string>;

Ids ids_of(const std::vector<EntryListItem>& items) {
  Ids out;
  for (const auto& item : items) out.push_back(item.entry.id);
  return out;
}

class ThoughtLists : public testing::ThoughtTest {
 protected:
  void SetUp() override {
    ThoughtTest::SetUp();
    // The two ties share the time 100, and b-tie goes in before a-tie, so insertion order and id
    // order disagree and a list using the wrong tie-break is caught. The rows that must stay out
    // of the vault-wide lists have the latest times, 110 and 120, so a leak would appear at the
    // very front.
    must_exec(db(), R"(
      INSERT INTO contexts(id, title, finished, last_active_at, created_at, updated_at)
        VALUES ('c-done', 'Finished work', 'completed', 10, 10, 10);
      INSERT INTO entries(id, context_id, kind, body, state, resolved_at, moved_to, moved_at, created_at, updated_at)
      VALUES
        ('b-tie', 'c1', 'question', 'first of the tie', 'open', NULL, NULL, NULL, 100, 100),
        ('a-tie', 'c1', 'decision', 'second of the tie', 'open', NULL, NULL, NULL, 100, 100),
        ('plain', 'c1', 'thought', 'just a thought', 'open', NULL, NULL, NULL, 90, 90),
        ('seen', 'c2', 'observation', 'seen it', 'open', NULL, NULL, NULL, 95, 95),
        ('fact', 'c2', 'fact', 'it is 42', 'open', NULL, NULL, NULL, 80, 80),
        ('away', 'c1', 'action', 'moved on', 'open', NULL, 'c2', 85, 70, 85),
        ('away-done', 'c1', 'action', 'moved when done', 'resolved', 60, 'c2', 86, 60, 86),
        ('finished', 'c-done', 'insight', 'in a finished context', 'open', NULL, NULL, NULL, 50, 50),
        ('shelved', 'c-old', 'question', 'in the archive', 'open', NULL, NULL, NULL, 110, 110),
        ('gone-ctx', 'c-gone', 'question', 'in a deleted context', 'open', NULL, NULL, NULL, 110, 110);
      INSERT INTO entries(id, context_id, kind, body, created_at, updated_at, deleted_at)
        VALUES ('binned', 'c1', 'question', 'deleted', 120, 120, 130);
    )");
  }
  Ids by_kind(std::optional<EntryKind> kind, std::optional<EntryState> state, int64_t limit = 200) {
    auto listed = list_entries_by_kind(vault_, kind, state, limit);
    EXPECT_TRUE(listed) << listed.error().display();
    // A failed read is recorded above and then gives an empty list, since the result holds no
    // value to take ids from.
    return listed ? ids_of(*listed) : Ids{};
  }
  Ids marked(int64_t limit = 300) {
    auto listed = list_marked_entries(vault_, limit);
    EXPECT_TRUE(listed) << listed.error().display();
    return listed ? ids_of(*listed) : Ids{};
  }
};

TEST_F(ThoughtLists, TiesOfTimeFollowEachListsOwnOrder) {
  auto context = list_context_entries(vault_, "c1");
  ASSERT_TRUE(context) << context.error().display();
  Ids listed;
  for (const Entry& e : *context) listed.push_back(e.id);
  // Insertion order in the context's list, its reverse by kind, id descending among the marked.
  EXPECT_EQ(listed, (Ids{"away-done", "away", "plain", "b-tie", "a-tie"}));
  EXPECT_EQ(by_kind(std::nullopt, std::nullopt),
            (Ids{"a-tie", "b-tie", "seen", "plain", "fact", "away", "away-done", "finished"}));
  // The kinds thought and observation drop out here, so plain and seen are missing. The tie turns
  // round because b-tie is the greater id.
  EXPECT_EQ(marked(), (Ids{"b-tie", "a-tie", "fact", "away", "away-done", "finished"}));
}

TEST_F(ThoughtLists, KindAndStateNarrowTheListAndOpenLeavesMovedThoughtsOut) {
  EXPECT_EQ(by_kind(EntryKind::Action, std::nullopt), (Ids{"away", "away-done"}));
  // Both actions were moved to c2. away is stored as open, yet asking for open gives nothing;
  // away-done still comes back for resolved, since only open leaves moved thoughts out.
  EXPECT_EQ(by_kind(EntryKind::Action, EntryState::Open), Ids{});
  EXPECT_EQ(by_kind(EntryKind::Action, EntryState::Resolved), (Ids{"away-done"}));
  EXPECT_EQ(by_kind(std::nullopt, EntryState::Open), (Ids{"a-tie", "b-tie", "seen", "plain", "fact", "finished"}));
}

TEST_F(ThoughtLists, LimitsGoToTheDatabaseAsTheyAre) {
  // 8 is the full list of the first test and 6 the full marked list, so -1 cuts nothing off.
  EXPECT_EQ(by_kind(std::nullopt, std::nullopt, -1).size(), 8u);
  EXPECT_EQ(by_kind(std::nullopt, std::nullopt, 0), Ids{});
  EXPECT_EQ(by_kind(std::nullopt, std::nullopt, 2), (Ids{"a-tie", "b-tie"}));
  EXPECT_EQ(marked(-1).size(), 6u);
  EXPECT_EQ(marked(0), Ids{});
}

TEST_F(ThoughtLists, ItemsCarryTheirContextsTitleAndFinish) {
  auto listed = list_marked_entries(vault_, 300);
  ASSERT_TRUE(listed) << listed.error().display();
  for (const EntryListItem& item : *listed) {
    if (item.entry.id == "finished") {
      EXPECT_EQ(item.context_title, "Finished work");
      EXPECT_EQ(item.context_finished, Finished::Completed);
    } else if (item.entry.id == "fact") {
      EXPECT_EQ(item.context_title, "Other");
      EXPECT_FALSE(item.context_finished);
    }
    // The vault-wide lists leave these two vectors unfilled.
    EXPECT_TRUE(item.entry.highlights.empty() && item.entry.explorations.empty());
  }
}

TEST_F(ThoughtLists, TheMarkedListIsARangeOfItsIndex) {
  // Catch the statement the list runs (not the read transaction around it),
  // then ask the database how it would run it.
  std::vector<std::string> statements;
  // SQLite takes a plain function pointer, so the lambda captures nothing and reaches the vector
  // through the sink argument. For this event the third argument is the prepared statement.
  auto trace = [](unsigned, void* sink, void* stmt, void*) {
    std::string text = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
    if (!text.starts_with("BEGIN") && text != "COMMIT" && text != "ROLLBACK")
      static_cast<std::vector<std::string>*>(sink)->push_back(std::move(text));
    return 0;
  };
  // The trace has to sit on the connection the list reads through: the separate reader if the
  // vault has one, otherwise the main connection.
  sql::Connection& reader = vault_.shared->reader ? *vault_.shared->reader : db();
  sqlite3_trace_v2(reader.raw(), SQLITE_TRACE_STMT, trace, &statements);
  marked();
  // A zero mask ends the tracing, so that no later statement is written to the local vector.
  sqlite3_trace_v2(reader.raw(), 0, nullptr, nullptr);
  ASSERT_EQ(statements.size(), 1u);
  auto plan = db().prepare("EXPLAIN QUERY PLAN " + statements[0]);
  ASSERT_TRUE(plan) << plan.error().display();
  std::string details;
  for (;;) {
    auto row = plan->step();
    ASSERT_TRUE(row);
    if (!*row) break;
    // Column 3 of EXPLAIN QUERY PLAN is the readable detail text, which names the index.
    details += *plan->text(3) + "\n";
  }
  EXPECT_NE(details.find("USING INDEX entries_marked"), std::string::npos) << details;
}

TEST_F(ThoughtLists, AStoredWordOutsideTheKindsFailsTheWholeList) {
  // The capital Q breaks the check on kind, so the check is off for this one insert and on again
  // afterwards.
  must_exec(db(), R"(
    PRAGMA ignore_check_constraints = ON;
    INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES ('odd', 'c1', 'Question', 'hm', 1, 1);
    PRAGMA ignore_check_constraints = OFF;
  )");
  auto context = list_context_entries(vault_, "c1");
  ASSERT_FALSE(context);
  EXPECT_EQ(context.error().code(), "database");
  EXPECT_NE(context.error().display().find("unknown EntryKind: Question"), std::string::npos)
      << context.error().display();
  auto listed = list_entries_by_kind(vault_, std::nullopt, std::nullopt, 200);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().code(), "database");
}

}  // namespace
}  // namespace mor
