#include <gtest/gtest.h>

#include "core/services/stream/filter_counts.h"
#include "core/services/stream/stream_fixture.h"
#include "core/services/stream/stream_sql.h"
#include "core/testing/shaped_vault.h"

namespace mor {
namespace {

using testing::must_exec;

class StreamFilters : public testing::StreamTest {
 protected:
  std::string counts() {
    auto n = count_thoughts_in_notebooks(db(), "c1");
    EXPECT_TRUE(n);
    auto c = stream_filter_counts(db(), "c1", n ? *n : -1);
    EXPECT_TRUE(c) << c.error().display();
    return c ? dump_compact(filter_counts_json(*c)) : "";
  }
};

TEST_F(StreamFilters, FiltersThatChooseNothingReadThePlainStream) {
  thought("t", 1);
  thought("q", 2, "", "question");
  const std::string plain = shown({});
  const StreamFilter nothing[] = {
      {},
      {.levels = LevelFilter::Top},
      {.insights = false, .facts = false, .notebooks = false, .levels = LevelFilter::All},
  };
  for (const StreamFilter& f : nothing) {
    EXPECT_FALSE(normalize_stream_filter(f));
    EXPECT_EQ(shown({.filter = f}), plain);
  }
  EXPECT_FALSE(stream_filter_sql({}));
  EXPECT_EQ(shown({.filter = StreamFilter{.questions = QuestionFilter::Open}}), "q - -");
}

TEST_F(StreamFilters, LevelsSayWhereAValueMustMatch) {
  thought("root", 1);
  thought("mid", 2, "root");
  thought("low", 3, "mid");
  thought("deep-q", 4, "low", "question");
  thought("top-q", 5, "", "question");
  thought("plain", 6);
  thought("inbook", 7, "plain");
  notebook("nb", "inbook");
  // An open question three levels down shows its root at every level, not at the top.
  EXPECT_EQ(shown({.filter = StreamFilter{.questions = QuestionFilter::Open}}),
            "root mid low deep-q top-q - -");
  EXPECT_EQ(shown({.filter = StreamFilter{.questions = QuestionFilter::Open, .levels = LevelFilter::Top}}),
            "top-q - -");
  // Notebooks match anywhere in the thread, whatever the levels say.
  EXPECT_EQ(shown({.filter = StreamFilter{.notebooks = true, .levels = LevelFilter::Top}}), "plain inbook - -");
  // An answer reaches its question's thread.
  answer("reply", 8, "top-q");
  notebook("nb", "reply");
  EXPECT_EQ(shown({.filter = StreamFilter{.notebooks = true}}), "top-q plain inbook reply - -");
  // A moved thought matches nothing, though it is still listed.
  must_exec(db(), "UPDATE entries SET moved_to = 'c2', moved_at = 9 WHERE id = 'top-q'");
  EXPECT_EQ(shown({.filter = StreamFilter{.questions = QuestionFilter::Open}}), "root mid low deep-q - -");
}

TEST_F(StreamFilters, TheCountsOfEachValue) {
  thought("q-open", 1, "", "question");
  thought("q-busy", 2, "", "question");
  must_exec(db(), "UPDATE entries SET in_progress = 1 WHERE id = 'q-busy'");
  thought("q-done", 3, "", "question", "resolved");
  thought("q-dropped", 4, "", "question", "dropped");
  thought("a-open", 5, "", "action");
  thought("a-done", 6, "", "action", "resolved");
  thought("insight", 7, "", "insight", "superseded");
  thought("fact", 8, "", "fact", "dropped");
  thought("stray", 9, "", "observation");
  thought("seen", 10);
  must_exec(db(), "UPDATE entries SET considered = 1 WHERE id = 'seen'");
  thought("answering", 11, "", "observation");
  link("ans", "answering", "answers", "q-done");
  thought("booked", 12);
  notebook("nb1", "booked");
  notebook("nb2", "booked");
  thought("child-q", 13, "stray", "question");
  thought("decision", 14, "", "decision");
  thought("moved", 15, "", "question");
  must_exec(db(), "UPDATE entries SET moved_to = 'c2', moved_at = 9 WHERE id = 'moved'");
  thought("gone-book", 16);
  notebook("nb3", "gone-book");
  remove("explorations", "nb3");
  EXPECT_EQ(counts(),
            R"({"all":{"questions_open":2,"questions_in_progress":1,"questions_answered":1,"actions_open":1,)"
            R"("actions_completed":1,"insights":1,"facts":0,"stray_open":2,"stray_considered":1},)"
            R"("top":{"questions_open":1,"questions_in_progress":1,"questions_answered":1,"actions_open":1,)"
            R"("actions_completed":1,"insights":1,"facts":0,"stray_open":2,"stray_considered":1},"notebooks":1})");
  EXPECT_EQ(*count_open_of_kind(db(), "c1", "question"), 3);  // in progress or not, never moved
  EXPECT_EQ(*count_open_of_kind(db(), "c1", "action"), 1);
}

// The counts are summed in one pass outside SQL; each must still be the
// number of thoughts its filter's own predicate chooses, at both levels.
TEST_F(StreamFilters, EachCountIsWhatItsFilterChoosesInAVariedContext) {
  ASSERT_TRUE(testing::seed_shaped_context(db(), "c1", 400, 1000));
  ASSERT_TRUE(testing::vary_thoughts(db(), "c1", "c2"));
  ASSERT_TRUE(testing::link_thoughts(db(), "c1", 4));
  auto counts = read_context_counts(db(), "c1");
  ASSERT_TRUE(counts) << counts.error().display();
  const StreamSql& s = stream_sql(false);
  auto chosen = [&](const StreamFilter& value, bool top) {
    return testing::query_int(db(), "SELECT count(*) FROM entries e WHERE e.context_id = 'c1' AND "
                                    "e.deleted_at IS NULL AND e.moved_to IS NULL AND (" +
                                        *stream_filter_sql(value) + ")" +
                                        (top ? " AND " + s.top_level + " AND NOT " + s.is_answer : ""));
  };
  const LevelCounts& all = counts->filters.all;
  const LevelCounts& at_top = counts->filters.top;
  const struct {
    StreamFilter value;
    int64_t all, top;
  } rows[] = {
      {{.questions = QuestionFilter::Open}, all.questions_open, at_top.questions_open},
      {{.questions = QuestionFilter::InProgress}, all.questions_in_progress, at_top.questions_in_progress},
      {{.questions = QuestionFilter::Answered}, all.questions_answered, at_top.questions_answered},
      {{.actions = ActionFilter::Open}, all.actions_open, at_top.actions_open},
      {{.actions = ActionFilter::Completed}, all.actions_completed, at_top.actions_completed},
      {{.insights = true}, all.insights, at_top.insights},
      {{.facts = true}, all.facts, at_top.facts},
      {{.stray = StrayFilter::Open}, all.stray_open, at_top.stray_open},
      {{.stray = StrayFilter::Considered}, all.stray_considered, at_top.stray_considered},
  };
  for (const auto& row : rows) {
    const std::string name = *stream_filter_sql(row.value);
    EXPECT_EQ(row.all, chosen(row.value, false)) << name;
    EXPECT_EQ(row.top, chosen(row.value, true)) << name;
  }
  EXPECT_GT(all.stray_open, at_top.stray_open);  // the context has threads: the levels differ
  EXPECT_EQ(counts->filters.notebooks, chosen({.notebooks = true}, false));
  EXPECT_EQ(counts->open_questions, *count_open_of_kind(db(), "c1", "question"));
  EXPECT_EQ(counts->open_actions, *count_open_of_kind(db(), "c1", "action"));
}

}  // namespace
}  // namespace mor
