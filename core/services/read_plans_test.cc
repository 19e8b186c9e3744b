// Each read index is used by the reads it serves, and no read finds thoughts
// by a full scan, with the read indexes and without them.
#include <gtest/gtest.h>

#include <functional>

#include "core/services/archive/load_archive.h"
#include "core/services/checkpoints/context_head.h"
#include "core/services/checkpoints/resume_brief.h"
#include "core/services/contexts/context_lists.h"
#include "core/services/knowledge_search/knowledge_search.h"
#include "core/services/work/work_totals.h"
#include "core/services/stream/entry_threads.h"
#include "core/services/stream/stream_page.h"
#include "core/testing/plan_trace.h"
#include "core/testing/shaped_vault.h"
#include "core/testing/vault_test.h"
#include "core/vault/read_indexes.h"

namespace mor {
namespace {

// A vault filled with enough varied rows for the reads to run in earnest, plus the list of reads
// and the indexes each is held to. Both tests walk the same list, so a read added there is checked
// with the indexes and without them.
class ReadPlans : public testing::VaultTest {
 protected:
  void SetUp() override {
    // The base class must go first, since db() and the vault are used from the next line on.
    VaultTest::SetUp();
    testing::must_exec(db(), "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES "
                             "('c', 'Hull', 1, 1, 1), ('away', 'Elsewhere', 1, 1, 1)");
    // The contexts inserted above have to exist before thoughts are seeded into them. Each step is
    // fatal on failure, because plans taken over a half-filled vault would prove little.
    ASSERT_TRUE(testing::seed_shaped_context(db(), "c", 300, 1'000'000));
    ASSERT_TRUE(testing::link_thoughts(db(), "c", 4));
    ASSERT_TRUE(testing::vary_thoughts(db(), "c", "away"));
    ASSERT_TRUE(testing::surround_context(vault_, "c"));
    // Two notebooks in Knowledge of a few notes each, a word found in both.
    testing::must_exec(db(), "INSERT INTO explorations(id, title, destination, created_at, updated_at) VALUES "
                             "('nb-keel', 'Keel', 'knowledge', 1, 1), ('nb-mast', 'Mast', 'knowledge', 1, 1)");
    // The recursion adds a row while i is below 39, so i runs from 0 to 39 and gives 40 notes.
    // Even numbers go to one notebook and odd ones to the other, 20 each, and every body contains
    // the word that the search below looks for.
    testing::must_exec(db(), "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < 39) "
                             "INSERT INTO exploration_notes(id, exploration_id, title, body, position, created_at, "
                             "updated_at) SELECT 'note-' || i, CASE WHEN i % 2 = 0 THEN 'nb-keel' ELSE 'nb-mast' END, "
                             "'Note ' || i, 'oakum caulking along seam ' || i, i, 1, 1 FROM k");
  }

  // One read under test. Turning each result into a bool lets operations with different result
  // types share a list. The functions capture the fixture, so a Read must not outlive it.
  struct Read {
    const char* name;
    std::function<bool()> run;  // true when the read answered
    // A minimum, not the full plan: a read may use other indexes without failing the test.
    std::vector<std::string_view> indexes;  // the read indexes it must use
  };

  std::vector<Read> reads() {
    // Builds a page read for one filter. The inner function copies the filter, because it runs
    // long after this call has returned.
    auto page = [this](std::optional<StreamFilter> filter) {
      return [this, filter] { return stream_page(vault_, {.context_id = "c", .filter = filter}).has_value(); };
    };
    return {
        {"context_head", [this] { return context_head(vault_, "c").has_value(); },
         {"read_entries_by_kind", "read_entries_live", "read_answers_from", "read_thought_notebooks",
          "read_live_notebooks", "read_entries_since"}},
        {"plain page", page(std::nullopt), {"read_entries_live", "read_answers_from", "read_answers_to"}},
        {"open questions", page(StreamFilter{.questions = QuestionFilter::Open}),
         {"read_entries_by_kind", "read_entries_live", "read_answers_from", "read_answers_to"}},
        {"open stray", page(StreamFilter{.stray = StrayFilter::Open}),
         {"read_entries_by_kind", "read_thought_notebooks", "read_answers_from"}},
        {"notebooks at the top", page(StreamFilter{.notebooks = true, .levels = LevelFilter::Top}),
         {"read_entries_by_kind", "read_thought_notebooks", "read_live_notebooks"}},
        {"entry_threads",
         [this] { return entry_threads(vault_, {"c-c7", "c-a3", "c-r40", "c-c100"}).has_value(); },
         {"read_answers_to", "read_answers_from", "read_entries_live"}},
        {"resume_brief", [this] { return build_resume_brief(vault_, "c").has_value(); },
         {"read_entries_by_kind", "read_checkpoints_live", "read_entries_since"}},
        {"context_list", [this] { return list_context_summaries(vault_, std::nullopt).has_value(); },
         {"read_entries_by_kind", "read_checkpoints_live"}},
        {"archive_list", [this] { return load_archive(vault_).has_value(); }, {"read_dismissed_captures"}},
        {"a day of work totals",
         [this] {
           // The bounds are 24 * 60 * 60 * 1000 = 86,400,000 apart, so they enclose exactly one
           // day in milliseconds.
           const int64_t bounds[] = {86'400'000, 2 * 86'400'000};
           return work_totals(vault_, bounds, kNow).has_value();
         },
         {"read_intervals_by_end"}},
        {"knowledge_search", [this] { return knowledge_search(vault_, "caulking", std::nullopt).has_value(); },
         {"read_notes_by_notebook"}},
    };
  }

  // Runs the read while the reader connection is traced and returns the plans of the statements
  // seen there. A read that fails is reported here, so its shortened plans are not taken for a
  // real result.
  std::string plans_of(const Read& read) {
    sql::Connection& reader = *vault_.shared->reader;
    return testing::traced_plans(reader, [&] { EXPECT_TRUE(read.run()) << read.name; });
  }
};

TEST_F(ReadPlans, EachReadUsesItsIndexesAndScansNoThoughtsWhole) {
  for (const Read& read : reads()) {
    const std::string plans = plans_of(read);
    // The name must be followed by a space or a line end, so an index whose name merely begins
    // with this one does not count. A covering use also matches, because its plan text contains
    // the same words.
    for (std::string_view index : read.indexes)
      EXPECT_TRUE(plans.find(" INDEX " + std::string(index) + " ") != std::string::npos ||
                  plans.find(" INDEX " + std::string(index) + "\n") != std::string::npos)
          << read.name << " does not use " << index << ":\n" << plans;
    // The helper returns text, empty when there is no full scan, so a failure prints what it
    // found.
    EXPECT_EQ(testing::full_scan_of_entries(plans), "") << read.name << ":\n" << plans;
  }
}

TEST_F(ReadPlans, WithoutTheReadIndexesNoReadScansThoughtsWhole) {
  // The indexes are dropped by plain SQL behind the vault's back, so note_read_indexes has to run
  // afterwards and before the first read.
  for (const ReadIndex& index : read_indexes()) testing::must_exec(db(), "DROP INDEX " + std::string(index.name));
  ASSERT_TRUE(note_read_indexes(*vault_.shared));
  for (const Read& read : reads()) {
    const std::string plans = plans_of(read);
    // The names expected in reads() all begin with "read_", so this prefix shows that no plan
    // still leans on a dropped index.
    EXPECT_EQ(plans.find(" INDEX read_"), std::string::npos) << read.name << ":\n" << plans;
    EXPECT_EQ(testing::full_scan_of_entries(plans), "") << read.name << ":\n" << plans;
  }
}

}  // namespace
}  // namespace mor
