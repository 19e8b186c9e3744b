#include "core/services/stream/thread_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <set>
#include <tuple>

#include "core/base/json_text_array.h"
#include "core/services/stream/entry_threads.h"
#include "core/services/stream/stream_fixture.h"
#include "core/services/thoughts/entry_json.h"
#include "core/services/thoughts/highlight.h"

namespace mor {
namespace {

using testing::must_exec;

std::vector<std::string> column_texts(sql::Connection& conn, const std::string& sql, const std::string& id) {
  auto stmt = conn.prepare(sql);
  EXPECT_TRUE(stmt);
  stmt->bind(1, id);
  std::vector<std::string> out;
  while (*stmt->step()) out.push_back(*stmt->text(0));
  return out;
}

// One thread read a thought at a time: a walk over children and answers, each
// thought that is live in the context then read alone with its marks.
std::vector<Entry> thread_one_by_one(sql::Connection& conn, const std::string& root, const std::string& context) {
  std::set<std::string> seen{root};
  std::deque<std::string> next{root};
  std::vector<Entry> out;
  while (!next.empty()) {
    const std::string at = next.front();
    next.pop_front();
    for (const std::string& below :
         column_texts(conn, "SELECT id FROM entries WHERE parent_id = ?1 AND deleted_at IS NULL", at))
      if (seen.insert(below).second) next.push_back(below);
    for (const std::string& below :
         column_texts(conn, "SELECT from_id FROM links WHERE to_type = 'entry' AND to_id = ?1 AND relation = 'answers' "
                            "AND from_type = 'entry' AND deleted_at IS NULL", at))
      if (seen.insert(below).second) next.push_back(below);
    auto row = conn.prepare("SELECT " + std::string(kEntryColumns) +
                            " FROM entries WHERE id = ?1 AND deleted_at IS NULL AND context_id = ?2");
    EXPECT_TRUE(row);
    row->bind(1, at).bind(2, context);
    if (!*row->step()) continue;
    Entry e = *entry_from_row(*row);
    e.highlights = *load_entry_highlights(conn, e.id);
    std::vector<Entry*> one{&e};
    EXPECT_TRUE(attach_thought_notebooks(conn, one));
    out.push_back(std::move(e));
  }
  std::sort(out.begin(), out.end(),
            [](const Entry& a, const Entry& b) { return std::tie(a.created_at, a.id) < std::tie(b.created_at, b.id); });
  return out;
}

std::string dumped(const std::vector<Entry>& entries) { return dump_compact(entries_json(entries)); }

class ThreadRows : public testing::StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    // Roots with nothing beneath, with children, with only an answer, with a
    // deleted child, with a walk through another context, and two questions
    // sharing an answer; marks on roots and on thoughts deep in threads.
    thought("bare", 10);
    thought("bare-marked", 11);
    highlight("h-bare", "bare-marked", 2);
    highlight("h-bare-first", "bare-marked", 0);
    notebook("nb-1", "bare-marked");
    thought("tree", 20);
    thought("tree-child", 21, "tree");
    thought("tree-deep", 22, "tree-child");
    highlight("h-deep", "tree-deep", 0);
    notebook("nb-2", "tree-deep");
    notebook("nb-1", "tree-deep");
    thought("q", 30, "", "question");
    answer("q-answer", 31, "q");
    thought("q-answer-child", 32, "q-answer");
    thought("q-far-answer", 33, "", "thought", "open", "c2");
    link("ans-far", "q-far-answer", "answers", "q");
    thought("gone-parent", 40);
    thought("gone-child", 41, "gone-parent");
    remove("entries", "gone-child");
    thought("via", 50);
    thought("via-far", 51, "via");
    thought("via-back", 52, "via-far");
    must_exec(db(), "UPDATE entries SET context_id = 'c2' WHERE id = 'via-far'");  // as a move between contexts leaves it
    thought("q1", 60, "", "question");
    thought("q2", 61, "", "question");
    answer("shared", 62, "q1");
    link("ans-shared-2", "shared", "answers", "q2");
    highlight("h-shared", "shared", 1);
    notebook("nb-2", "shared");
    thought("q-gone-answer", 70, "", "question");
    answer("old-answer", 71, "q-gone-answer");
    remove("links", "ans-old-answer");
  }
  void highlight(std::string_view id, std::string_view entry, int start) {
    must_exec(db(), "INSERT INTO highlights(id, entry_id, start_offset, end_offset, quoted_text, color, created_at, "
                    "updated_at) VALUES ('" + std::string(id) + "', '" + std::string(entry) + "', " +
                        std::to_string(start) + ", 4, 'text', 'yellow', 1, 1)");
  }
  const std::vector<std::string> roots_{"bare",  "bare-marked", "tree", "q",  "gone-parent", "via",
                                        "q1",    "q2",          "q-gone-answer", "old-answer"};
};

TEST_F(ThreadRows, EachThreadIsWhatReadingItOneByOneGives) {
  std::vector<ThreadSeed> seeds;
  seeds.reserve(roots_.size() + 3);
  for (const std::string& root : roots_) seeds.push_back(ThreadSeed{root, "c1"});
  seeds.push_back(ThreadSeed{"q-far-answer", "c2"});
  seeds.push_back(ThreadSeed{"tree", "c2"});      // a root read for another context has none of c1's thoughts
  seeds.push_back(ThreadSeed{"never-there", "c1"});
  auto threads = read_thread_rows(db(), seeds);
  ASSERT_TRUE(threads) << threads.error().display();
  ASSERT_EQ(threads->size(), seeds.size());
  for (size_t k = 0; k < seeds.size(); ++k)
    EXPECT_EQ(dumped((*threads)[k]), dumped(thread_one_by_one(db(), seeds[k].id, seeds[k].context_id)))
        << seeds[k].id << " in " << seeds[k].context_id;
  // The table is not empty of what it is meant to cover.
  EXPECT_EQ((*threads)[3].size(), 3u);   // q, its answer and the answer's child; the far answer is in c2
  EXPECT_EQ((*threads)[5].size(), 2u);   // via and via-back, reached through c2
  EXPECT_EQ((*threads)[4].size(), 1u);   // the deleted child leaves its parent alone
  EXPECT_EQ((*threads)[11].size(), 0u);
}

TEST_F(ThreadRows, AWalkDownGoesThroughEveryThoughtReachedOnceAndOrdersTheThread) {
  // A deleted answer still leads to its child; a thought that is both a child
  // and an answer of one thread; a ring of parents; a child older than its root.
  thought("q-dead", 80, "", "question");
  answer("dead-answer", 81, "q-dead");
  thought("dead-child", 82, "dead-answer");
  remove("entries", "dead-answer");
  thought("both", 90);
  thought("both-child", 91, "both");
  link("ans-both", "both-child", "answers", "both");
  thought("both-deep", 92, "both-child");
  thought("ring-a", 100);
  thought("ring-b", 101, "ring-a");
  thought("ring-c", 102, "ring-b");
  must_exec(db(), "UPDATE entries SET parent_id = 'ring-c' WHERE id = 'ring-a'");
  thought("late-root", 120);
  thought("early-child", 110, "late-root");
  struct Case {
    std::string seed;
    std::string thread;
  };
  const std::vector<Case> cases{
      {"q-dead", "q-dead dead-child"},
      {"both", "both both-child both-deep"},
      {"ring-a", "ring-a ring-b ring-c"},
      {"ring-b", "ring-a ring-b ring-c"},
      {"late-root", "early-child late-root"},
  };
  std::vector<ThreadSeed> seeds;
  seeds.reserve(cases.size());
  for (const Case& c : cases) seeds.push_back(ThreadSeed{c.seed, "c1"});
  auto threads = read_thread_rows(db(), seeds);
  ASSERT_TRUE(threads) << threads.error().display();
  ASSERT_EQ(threads->size(), cases.size());
  for (size_t k = 0; k < cases.size(); ++k) {
    std::string ids;
    for (const Entry& e : (*threads)[k]) ids += (ids.empty() ? "" : " ") + e.id;
    EXPECT_EQ(ids, cases[k].thread) << cases[k].seed;
    EXPECT_EQ(dumped((*threads)[k]), dumped(thread_one_by_one(db(), cases[k].seed, "c1"))) << cases[k].seed;
  }
}

TEST_F(ThreadRows, TheMarkedThoughtsIdsAreWrittenOnceEach) {
  std::vector<ThreadSeed> seeds{{"q1", "c1"}, {"q2", "c1"}, {"tree", "c1"}};
  auto threads = read_thread_thoughts(db(), seeds);
  ASSERT_TRUE(threads);
  auto ids = attach_thread_marks(db(), *threads);
  ASSERT_TRUE(ids) << ids.error().display();
  EXPECT_EQ(*ids, json_text_array(std::vector<std::string>{"q1", "shared", "q2", "tree", "tree-child", "tree-deep"}));
  // The shared answer's marks are on both of its copies.
  ASSERT_EQ((*threads)[1].size(), 2u);
  EXPECT_EQ(dumped({(*threads)[0][1]}), dumped({(*threads)[1][1]}));
  EXPECT_EQ((*threads)[1][1].highlights.size(), 1u);
  EXPECT_EQ((*threads)[1][1].explorations.size(), 1u);
  std::vector<std::vector<Entry>> none(2);
  EXPECT_EQ(*attach_thread_marks(db(), none), "[]");
}

TEST_F(ThreadRows, MarksFromOneWrittenListAreEachThreadsOwn) {
  // Sets of roots: unmarked, marked at the root, marked deep down, an answer in two threads.
  const std::vector<std::vector<std::string>> sets{{"bare"}, {"bare-marked", "bare"}, {"tree"}, {"q1", "q2"}, roots_};
  for (const auto& roots : sets) {
    std::vector<ThreadSeed> seeds;
    seeds.reserve(roots.size());
    for (const std::string& root : roots) seeds.push_back(ThreadSeed{root, "c1"});
    auto bare = read_thread_thoughts(db(), seeds);
    auto marked = read_thread_rows(db(), seeds);
    ASSERT_TRUE(bare && marked);
    std::vector<Entry> once, expected;
    std::set<std::string> taken;
    for (size_t k = 0; k < seeds.size(); ++k)
      for (size_t at = 0; at < (*bare)[k].size(); ++at)
        if (taken.insert((*bare)[k][at].id).second) {
          once.push_back((*bare)[k][at]);
          expected.push_back((*marked)[k][at]);
        }
    std::vector<std::string> ids;
    ids.reserve(once.size());
    for (const Entry& e : once) ids.push_back(e.id);
    ASSERT_TRUE(attach_listed_marks(db(), json_text_array(ids), once));
    EXPECT_EQ(dumped(once), dumped(expected)) << roots.front();
    if (roots == roots_)  // the whole table has marks of both kinds to get right
      EXPECT_EQ(std::count_if(once.begin(), once.end(),
                              [](const Entry& e) { return !e.highlights.empty() && !e.explorations.empty(); }),
                3);
  }
}

TEST_F(ThreadRows, APageIsItsRootsThreadsReadOneByOne) {
  auto page = stream_page(vault_, StreamQuery{.context_id = "c1"});
  ASSERT_TRUE(page) << page.error().display();
  std::vector<Entry> expected;
  std::set<std::string> taken;
  for (const std::string& root : roots_)
    for (Entry& e : thread_one_by_one(db(), root, "c1"))
      if (taken.insert(e.id).second) expected.push_back(std::move(e));
  std::sort(expected.begin(), expected.end(),
            [](const Entry& a, const Entry& b) { return std::tie(a.created_at, a.id) < std::tie(b.created_at, b.id); });
  EXPECT_EQ(dumped(page->entries), dumped(expected));

  // via-back's parent is in c2, so it is a root of its own; the shared answer is in both questions' threads.
  auto reply = entry_threads(vault_, {"tree-deep", "bare", "q-answer-child", "via-back", "q2", "q1"});
  ASSERT_TRUE(reply) << reply.error().display();
  std::string roots;
  for (const Thread& t : reply->threads) {
    roots += t.root_id + " ";
    EXPECT_EQ(dumped(t.entries), dumped(thread_one_by_one(db(), t.root_id, "c1"))) << t.root_id;
  }
  EXPECT_EQ(roots, "tree bare q via-back q2 q1 ");
}

}  // namespace
}  // namespace mor
