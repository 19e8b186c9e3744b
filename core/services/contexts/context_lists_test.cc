// The list of every context on a vault of many: its open counts and child
// counts come from passes over the whole vault, and every row is the one the
// statement of a single context gives.
#include <gtest/gtest.h>

#include <map>

#include "core/services/contexts/context_lists.h"
#include "core/services/contexts/context_summary_json.h"
#include "core/testing/plan_trace.h"
#include "core/testing/vault_test.h"
#include "core/vault/read_indexes.h"

namespace mor {
namespace {

using testing::must_exec;

class ManyContexts : public testing::VaultTest {
 protected:
  void SetUp() override {
    VaultTest::SetUp();
    // 120 plain contexts around the ones the cases look at.
    must_exec(db(), "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 119) "
                    "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) "
                    "SELECT printf('plain-%03d', i), 'Plain ' || i, i, 1, 1 FROM n");
    must_exec(db(), R"(
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, parent_id, archived_at, deleted_at, finished)
      VALUES
        ('marks', 'Marks', 500, 1, 1, NULL, NULL, NULL, NULL),
        ('elsewhere', 'Elsewhere', 501, 1, 1, NULL, NULL, NULL, NULL),
        ('parent', 'Parent', 502, 1, 1, NULL, NULL, NULL, NULL),
        ('kid', 'Kid', 503, 1, 1, 'parent', NULL, NULL, NULL),
        ('kid-shelved', 'Shelved kid', 504, 1, 1, 'parent', 9, NULL, NULL),
        ('kid-binned', 'Binned kid', 505, 1, 1, 'parent', NULL, 9, NULL),
        ('done', 'Done', 506, 1, 1, NULL, NULL, NULL, 'completed'),
        ('shelf', 'Shelf', 507, 1, 1, NULL, 9, NULL, NULL),
        ('binned', 'Binned', 508, 1, 1, NULL, NULL, 9, NULL),
        ('grandkid', 'Grandkid', 509, 1, 1, 'kid', NULL, NULL, 'abandoned');
      INSERT INTO entries(id, context_id, kind, body, state, created_at, updated_at, deleted_at, moved_to) VALUES
        ('q1', 'marks', 'question', 'Which hull?', 'open', 1, 1, NULL, NULL),
        ('q2', 'marks', 'question', 'Which mast?', 'open', 2, 1, NULL, NULL),
        ('q-resolved', 'marks', 'question', 'Which sail?', 'resolved', 3, 1, NULL, NULL),
        ('q-dropped', 'marks', 'question', 'Which oar?', 'dropped', 4, 1, NULL, NULL),
        ('q-deleted', 'marks', 'question', 'Which keel?', 'open', 5, 1, 9, NULL),
        ('q-moved', 'marks', 'question', 'Which rudder?', 'open', 6, 1, NULL, 'elsewhere'),
        ('a1', 'marks', 'action', 'Caulk the seams', 'open', 7, 1, NULL, NULL),
        ('a2', 'marks', 'action', 'Tar the rope', 'open', 8, 1, NULL, NULL),
        ('a3', 'marks', 'action', 'Paint the bow', 'open', 9, 1, NULL, NULL),
        ('a-done', 'marks', 'action', 'Mend the net', 'resolved', 10, 1, NULL, NULL),
        ('a-moved', 'marks', 'action', 'Trim the jib', 'open', 11, 1, NULL, 'elsewhere'),
        ('t1', 'marks', 'thought', 'The tide turns at six', 'open', 12, 1, NULL, NULL),
        ('d1', 'marks', 'decision', 'Sail at dawn', 'open', 13, 1, NULL, NULL),
        ('e-a1', 'elsewhere', 'action', 'Coil the line', 'open', 14, 1, NULL, NULL),
        ('done-q', 'done', 'question', 'Was it worth it?', 'open', 15, 1, NULL, NULL),
        ('shelf-q', 'shelf', 'question', 'Where is the chart?', 'open', 16, 1, NULL, NULL),
        ('shelf-a', 'shelf', 'action', 'Fold the chart', 'open', 17, 1, NULL, NULL),
        ('binned-q', 'binned', 'question', 'Who binned it?', 'open', 18, 1, NULL, NULL),
        ('kid-a', 'kid', 'action', 'Row ashore', 'open', 19, 1, NULL, NULL);
    )");
  }

  // Every row of a list as its reply text, by id.
  static std::map<std::string, std::string> replies_of(const std::vector<ContextSummary>& rows) {
    std::map<std::string, std::string> out;
    for (const ContextSummary& s : rows) out[s.id] = dump_compact(serialize_context_summary(s));
    return out;
  }

  // The same list from the statement that looks each context's counts up.
  std::vector<ContextSummary> looked_up(std::string_view condition) {
    auto rows = with_reader(*vault_.shared, [&](sql::Connection& conn) {
      return query_context_summaries(conn, condition);
    });
    EXPECT_TRUE(rows) << rows.error().display();
    return rows ? *rows : std::vector<ContextSummary>{};
  }

  struct Listing {
    std::optional<bool> finished;
    std::string_view condition;  // the same contexts by the statement's condition
  };
  static constexpr Listing kListings[] = {
      {std::nullopt, "AND c.archived_at IS NULL"},
      {false, "AND c.archived_at IS NULL AND c.finished IS NULL"},
      {true, "AND c.archived_at IS NULL AND c.finished IS NOT NULL"},
  };
};

TEST_F(ManyContexts, CountsLeaveOutWhatIsDeletedMovedClosedOrOfOtherKinds) {
  struct Case {
    const char* id;
    int64_t open_questions, open_actions, child_count;
  };
  const Case cases[] = {
      {"marks", 2, 3, 0},      // one deleted, one moved, one resolved, one dropped question; one done, one moved action
      {"elsewhere", 0, 1, 0},  // what moved here still belongs to its old context
      {"parent", 0, 0, 2},     // an archived child counts, a deleted one does not
      {"kid", 0, 1, 1},        // a finished child counts
      {"done", 1, 0, 0},
      {"plain-007", 0, 0, 0},
  };
  auto all = list_context_summaries(vault_, std::nullopt);
  ASSERT_TRUE(all) << all.error().display();
  EXPECT_EQ(all->size(), 126u);  // 120 plain, marks, elsewhere, parent, kid, done, grandkid
  std::map<std::string, const ContextSummary*> by_id;
  for (const ContextSummary& s : *all) by_id[s.id] = &s;
  for (const Case& c : cases) {
    ASSERT_TRUE(by_id.contains(c.id)) << c.id;
    EXPECT_EQ(by_id[c.id]->open_questions, c.open_questions) << c.id;
    EXPECT_EQ(by_id[c.id]->open_actions, c.open_actions) << c.id;
    EXPECT_EQ(by_id[c.id]->child_count, c.child_count) << c.id;
  }
  for (const char* absent : {"shelf", "binned", "kid-shelved", "kid-binned"}) EXPECT_FALSE(by_id.contains(absent));
}

TEST_F(ManyContexts, EveryListIsTheStatementOfEachContextWithAndWithoutTheReadIndexes) {
  for (bool drop : {false, true}) {
    if (drop) {
      ASSERT_TRUE(vault_.shared->reader->has_read_indexes());
      for (const ReadIndex& index : read_indexes()) must_exec(db(), "DROP INDEX " + std::string(index.name));
      ASSERT_TRUE(note_read_indexes(*vault_.shared));
    }
    for (const Listing& l : kListings) {
      auto listed = list_context_summaries(vault_, l.finished);
      ASSERT_TRUE(listed) << listed.error().display();
      const std::vector<ContextSummary> expected = looked_up(l.condition);
      EXPECT_FALSE(expected.empty());
      std::vector<std::string> listed_ids, expected_ids;
      for (const ContextSummary& s : *listed) listed_ids.push_back(s.id);
      for (const ContextSummary& s : expected) expected_ids.push_back(s.id);
      EXPECT_EQ(listed_ids, expected_ids) << "dropped " << drop;  // the same order too
      EXPECT_EQ(replies_of(*listed), replies_of(expected)) << "dropped " << drop;
    }
  }
}

TEST_F(ManyContexts, ContextsActiveAtTheSameMomentAreInTheOrderOfTheStatement) {
  // Three more at the moment of 'marks', one finished, and the newest thought
  // of each context of two tied at one moment too.
  must_exec(db(), R"(
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, finished) VALUES
      ('tie-b', 'Tie b', 500, 1, 1, NULL), ('tie-a', 'Tie a', 500, 1, 1, 'completed'), ('tie-c', 'Tie c', 500, 1, 1, NULL);
    INSERT INTO entries(id, context_id, kind, body, state, created_at, updated_at) VALUES
      ('tie-b-2', 'tie-b', 'thought', 'Second at the moment', 'open', 40, 1),
      ('tie-b-1', 'tie-b', 'question', 'First at the moment', 'open', 40, 1),
      ('tie-c-1', 'tie-c', 'action', 'Older', 'open', 30, 1);
  )");
  for (const Listing& l : kListings) {
    auto listed = list_context_summaries(vault_, l.finished);
    ASSERT_TRUE(listed) << listed.error().display();
    const std::vector<ContextSummary> expected = looked_up(l.condition);
    std::vector<std::string> listed_ids, expected_ids;
    for (const ContextSummary& s : *listed) listed_ids.push_back(s.id);
    for (const ContextSummary& s : expected) expected_ids.push_back(s.id);
    EXPECT_EQ(listed_ids, expected_ids);
    EXPECT_EQ(replies_of(*listed), replies_of(expected));
  }
}

TEST_F(ManyContexts, TheListPassesOverTheOpenMarksAloneAndScansNoThoughtsWhole) {
  const std::string plans = testing::traced_plans(*vault_.shared->reader, [&] {
    EXPECT_TRUE(list_context_summaries(vault_, std::nullopt).has_value());
  });
  // The pass is a scan of that index, which holds the open marks and nothing
  // else; besides it no statement may scan the thoughts.
  const std::string pass = "SCAN entries USING COVERING INDEX read_open_marks\n";
  EXPECT_NE(plans.find(pass), std::string::npos) << plans;
  std::string others = plans;
  for (size_t at; (at = others.find(pass)) != std::string::npos;) others.erase(at, pass.size());
  EXPECT_EQ(testing::full_scan_of_entries(others), "") << plans;
}

}  // namespace
}  // namespace mor
