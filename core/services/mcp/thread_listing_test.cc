/*
 * Checks the thread listing on small hand-built thoughts, without a vault. Listings are flattened
 * into one line of text, so that order, depth and answered question are compared together; a long
 * chain and the anchor positions have tests of their own.
 */
#include "core/services/mcp/thread_listing.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace mor {
namespace {

// Sets only the id and the parent, the two fields the listing reads.
Entry thought(std::string id, std::optional<std::string> parent = std::nullopt) {
  Entry e;
  e.id = std::move(id);
  e.parent_id = std::move(parent);
  return e;
}

// "id@depth" per listed thought, with "<question" when it answers one.
std::string listed(const std::vector<ThreadItem>& listing) {
  std::string out;
  for (const ThreadItem& item : listing) {
    if (!out.empty()) out += " ";
    out += fmt::format("{}@{}", item.thought->id, item.depth);
    if (item.answers) out += "<" + std::string(*item.answers);
  }
  return out;
}

// In the first case d comes before c although c was given earlier, because b's subtree is finished
// first. In the parent loop case z is lost along with x and y: it hangs from y, which no root
// reaches.
TEST(BuildThreads, Table) {
  struct Case {
    std::string name;
    std::vector<Entry> thoughts;
    std::vector<AnswerPair> answers;
    std::string expected;
  } cases[] = {
      {"children follow their parent in the thoughts' order",
       {thought("r"), thought("b", "r"), thought("s"), thought("c", "r"), thought("d", "b")},
       {},
       "r@0 b@1 d@2 c@1 s@0"},
      {"an answer sits beneath its question even with another parent",
       {thought("r"), thought("q"), thought("a", "r")},
       {{"a", "q"}},
       "r@0 q@0 a@1<q"},
      {"the earliest link wins",
       {thought("q1"), thought("q2"), thought("a")},
       {{"a", "q2"}, {"a", "q1"}},
       "q1@0 q2@0 a@1<q2"},
      {"a link to a question not among the thoughts leaves the parent",
       {thought("r"), thought("a", "r")},
       {{"a", "elsewhere"}, {"ghost", "r"}},
       "r@0 a@1"},
      {"a thought answering itself is no answer", {thought("a")}, {{"a", "a"}}, "a@0"},
      {"a missing parent makes a root", {thought("c", "deleted-parent"), thought("d", "c")}, {}, "c@0 d@1"},
      {"a parent loop is left out", {thought("r"), thought("x", "y"), thought("y", "x"), thought("z", "y")}, {}, "r@0"},
      {"a thought beneath itself is left out", {thought("r"), thought("self", "self")}, {}, "r@0"},
      {"an answer loop is left out",
       {thought("r"), thought("q1"), thought("q2")},
       {{"q1", "q2"}, {"q2", "q1"}},
       "r@0"},
  };
  // The items point into the case's own vectors, which outlive the call to listed.
  for (const Case& c : cases) EXPECT_EQ(listed(build_threads(c.thoughts, c.answers)), c.expected) << c.name;
}

TEST(BuildThreads, DeepChainsStopGrowingAt255AndNeedNoDeepStack) {
  std::vector<Entry> chain;
  chain.push_back(thought("t0"));
  // Each thought is the child of the one before, so the true depth of the last is 199999; a walk
  // by recursion would need as many nested calls.
  for (int i = 1; i < 200'000; ++i) chain.push_back(thought(fmt::format("t{}", i), fmt::format("t{}", i - 1)));
  // The temporary answers list may go at once, since no item refers to an answer here.
  std::vector<ThreadItem> listing = build_threads(chain, {});
  ASSERT_EQ(listing.size(), chain.size());
  // 254 is still the true depth and 255 the first at the cap; everything below stays at 255 but is
  // still listed.
  EXPECT_EQ(listing[254].depth, 254);
  EXPECT_EQ(listing[255].depth, 255);
  EXPECT_EQ(listing.back().depth, 255);
  EXPECT_EQ(listing.back().thought->id, "t199999");
}

TEST(BuildThreads, ListedAnchorsPointAtTheThoughtAbove) {
  std::vector<Entry> thoughts = {thought("r"), thought("q", "r"), thought("a", "r"), thought("s", "gone")};
  const std::vector<AnswerPair> answers = {{"a", "q"}};  // the listing points into it
  std::vector<ThreadItem> listing = build_threads(thoughts, answers);
  // The answer a leaves its parent r and moves beneath q, while s becomes a root because its
  // parent is not listed.
  ASSERT_EQ(listed(listing), "r@0 q@1 a@2<q s@0");
  std::vector<std::optional<size_t>> anchors = listed_anchors(listing);
  // Positions in the listing: q sits beneath r at 0, a beneath q at 1, and the two roots have
  // none.
  EXPECT_EQ(anchors, (std::vector<std::optional<size_t>>{std::nullopt, 0, 1, std::nullopt}));
}

}  // namespace
}  // namespace mor
