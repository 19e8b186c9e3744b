#include <gtest/gtest.h>

#include "core/services/stream/climbing_roots.h"
#include "core/services/stream/context_thoughts.h"
#include "core/services/stream/filter_counts.h"
#include "core/services/stream/stream_fixture.h"
#include "core/services/stream/stream_roots.h"
#include "core/services/stream/stream_sql.h"
#include "core/testing/shaped_vault.h"
#include "core/vault/read_indexes.h"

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
  // A varied context with notebooks, an answer across contexts and one to a moved thought.
  void seed_varied() {
    ASSERT_TRUE(testing::seed_shaped_context(db(), "c1", 600, 1000));
    ASSERT_TRUE(testing::vary_thoughts(db(), "c1", "c2"));
    ASSERT_TRUE(testing::link_thoughts(db(), "c1", 4));
    thought("elsewhere", 5, "", "question", "open", "c2");
    answer("across", 6, "elsewhere");
    answer("to-moved", 7, "c1-r2");
    must_exec(db(), "UPDATE entries SET moved_to = 'c2', moved_at = 9 WHERE id = 'c1-r2'");
    // Threads reached only through an answer: a notebook's answer, a stray thought beneath one.
    thought("lone-q", 8, "", "question");
    answer("lone-a", 9, "lone-q");
    notebook("nb-lone", "lone-a");
    thought("beneath-answer", 10, "to-moved");
  }
};

// Every thought looked up has the same facts in `read`; the looked-up facts summed.
void expect_same_facts(const ContextThoughts& read, const ContextThoughts& looked_up, int64_t& answers,
                       int64_t& in_notebooks) {
  ASSERT_EQ(looked_up.rows.size(), read.rows.size());
  for (const ContextThought& t : looked_up.rows) {
    const ContextThought* s = read.find(t.id);
    ASSERT_NE(s, nullptr) << t.id;
    EXPECT_EQ(s->answer, t.answer) << t.id;
    EXPECT_EQ(s->notebook, t.notebook) << t.id;
    answers += t.answer;
    in_notebooks += t.notebook;
  }
}

// The filters that weigh most of a context, alone and with others, at both levels.
const StreamFilter kWeighingFilters[] = {
    {.stray = StrayFilter::Open},
    {.stray = StrayFilter::Considered},
    {.notebooks = true},
    {.stray = StrayFilter::Open, .levels = LevelFilter::Top},
    {.notebooks = true, .levels = LevelFilter::Top},
    {.questions = QuestionFilter::Open, .stray = StrayFilter::Open},
    {.actions = ActionFilter::Open, .insights = true, .stray = StrayFilter::Considered, .levels = LevelFilter::Top},
    {.questions = QuestionFilter::Answered, .facts = true, .notebooks = true, .levels = LevelFilter::Top},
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

// Without the read indexes each fact is looked up for each thought by the
// statements that need no index of theirs. Every count and filtered page is the same.
TEST_F(StreamFilters, CountsAndPagesAreTheSameWithAndWithoutTheReadIndexes) {
  seed_varied();
  auto reads = [&] {
    std::vector<std::string> out{counts()};
    for (const StreamFilter& f : kWeighingFilters) {
      for (std::optional<int64_t> from : {std::optional<int64_t>{}, std::optional<int64_t>{40'000}}) {
        auto p = page({.filter = f, .limit = kMaxStreamLimit, .created_from = from});
        out.push_back(p ? dump_compact(stream_page_json(*p)) : p.error().display());
      }
    }
    return out;
  };
  ASSERT_TRUE(vault_.shared->reader->has_read_indexes());
  const std::vector<std::string> with = reads();
  for (const ReadIndex& index : read_indexes()) must_exec(db(), "DROP INDEX " + std::string(index.name));
  ASSERT_TRUE(note_read_indexes(*vault_.shared));
  ASSERT_FALSE(vault_.shared->reader->has_read_indexes());
  const std::vector<std::string> without = reads();
  ASSERT_EQ(with.size(), without.size());
  for (size_t i = 0; i < with.size(); ++i) {
    EXPECT_EQ(with[i], without[i]) << "read " << i;
    if (i > 0) EXPECT_NE(with[i].find("\"entries\":[{"), std::string::npos) << "read " << i << " shows nothing";
  }
}

// A big context's facts are read set-wise and its weighing filters climb in
// memory; a small one's are looked up for each thought and climb in SQL. Both
// ways give every thought the same facts and every filter the same roots.
TEST_F(StreamFilters, SetWiseFactsAndTheClimbInMemoryAgreeWithTheLookups) {
  seed_varied();
  ASSERT_TRUE(db().has_read_indexes());
  EXPECT_EQ(reads_set_wise(db(), "c1"), false);  // too small: these tests reach the set-wise reads directly
  auto looked_up = read_context_thoughts(db(), "c1", false);
  auto set_wise = read_context_thoughts(db(), "c1", true);
  ASSERT_TRUE(looked_up && set_wise);
  int64_t answers = 0, in_notebooks = 0;
  expect_same_facts(*set_wise, *looked_up, answers, in_notebooks);
  EXPECT_EQ(answers, testing::query_int(db(), "SELECT count(*) FROM entries e WHERE e.context_id = 'c1' AND "
                                              "e.deleted_at IS NULL AND e.moved_to IS NULL AND " +
                                                  stream_sql(false).is_answer));
  EXPECT_GT(in_notebooks, 0);
  for (const char* id : {"to-moved", "across", "lone-a"}) ASSERT_NE(set_wise->find(id), nullptr) << id;
  EXPECT_EQ(set_wise->find("to-moved")->answer, true);
  EXPECT_EQ(set_wise->find("across")->answer, false);
  EXPECT_EQ(set_wise->find("lone-a")->notebook, true);

  auto ids = [](const std::vector<StreamPosition>& roots) {
    std::string out;
    for (const StreamPosition& p : roots) out += std::to_string(p.created_at) + ":" + p.id + " ";
    return out;
  };
  for (const StreamFilter& f : kWeighingFilters) {
    for (std::optional<RootRange> range : {std::optional<RootRange>{}, std::optional<RootRange>{{0, 10}},
                                           std::optional<RootRange>{{40'000, 150'000}}}) {
      auto in_sql = filtered_stream_roots(db(), "c1", f, range);
      auto in_memory = climbed_roots(db(), "c1", f, range);
      ASSERT_TRUE(in_sql && in_memory);
      auto all = (*in_sql)->take(std::nullopt, false, 1'000'000);
      ASSERT_TRUE(all);
      if (!range) EXPECT_FALSE(all->empty());
      EXPECT_EQ(ids(*in_memory), ids(*all)) << *stream_filter_sql(f) << (range ? " in a range" : "");
    }
  }
}

// A context's facts are read set-wise from its 4,000th thought on (in a vault
// of few links), the count that decides stopping there; either way every
// thought has the facts the lookups give, and the counts have them too.
TEST_F(StreamFilters, FactsAreReadSetWiseFromTheFourThousandthThought) {
  seed_varied();
  must_exec(db(), "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES "
                  "('c3', 'Shed', 1, 1, 1)");
  thought("shed-q", 1, "", "question", "open", "c3");
  thought("shed-a", 2, "", "thought", "open", "c3");
  link("ans-shed", "shed-a", "answers", "shed-q");
  thought("shed-kept", 3, "", "thought", "open", "c3");
  notebook("nb-shed", "shed-kept");
  auto grow_c3_to = [&](int64_t thoughts) {
    must_exec(db(), "WITH RECURSIVE k(i) AS (SELECT (SELECT count(*) FROM entries WHERE context_id = 'c3') "
                    "UNION ALL SELECT i + 1 FROM k WHERE i + 1 < " + std::to_string(thoughts) + ") "
                    "INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) "
                    "SELECT 'shed-' || i, 'c3', 'thought', 'more of the shed', 100 + i, 1 FROM k");
  };
  struct Case {
    const char* context;
    int64_t thoughts;  // c3 grown to this many first
    bool set_wise;
  };
  for (const Case& c : {Case{"c1", 0, false}, Case{"c3", 3999, false}, Case{"c3", 4000, true}}) {
    if (c.thoughts > 0) grow_c3_to(c.thoughts);
    if (c.thoughts > 0)
      ASSERT_EQ(testing::query_int(db(), "SELECT count(*) FROM entries WHERE context_id = 'c3'"), c.thoughts);
    EXPECT_EQ(reads_set_wise(db(), c.context), c.set_wise) << c.context << " " << c.thoughts;
    auto read = read_context_thoughts(db(), c.context, c.set_wise);
    auto looked_up = read_context_thoughts(db(), c.context, false);
    ASSERT_TRUE(read && looked_up);
    int64_t answers = 0, in_notebooks = 0;
    expect_same_facts(*read, *looked_up, answers, in_notebooks);
    EXPECT_GT(answers, 0) << c.context;
    EXPECT_GT(in_notebooks, 0) << c.context;
    auto counts = read_context_counts(db(), c.context);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->filters.notebooks, in_notebooks);
  }
}

}  // namespace
}  // namespace mor
