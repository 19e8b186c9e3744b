#include <gtest/gtest.h>

#include "core/services/stream/entry_threads.h"
#include "core/services/stream/stream_fixture.h"

namespace mor {
namespace {

using testing::must_exec;

class Threads : public testing::StreamTest {
 protected:
  std::string threads(const std::vector<std::string>& ids) {
    auto reply = entry_threads(vault_, ids);
    if (!reply) return "error: " + reply.error().display();
    std::string out;
    for (const Thread& t : reply->threads) {
      out += (out.empty() ? "" : " | ") + t.root_id + ":";
      for (const Entry& e : t.entries) out += " " + e.id;
    }
    return out;
  }
};

TEST_F(Threads, EachIdLeadsToItsRootOnce) {
  thought("root", 1);
  thought("child", 2, "root");
  thought("deep", 3, "child");
  thought("q", 4, "deep", "question");
  answer("ans", 5, "q");
  thought("other", 6);
  thought("gone", 7);
  thought("here", 8, "gone");
  remove("entries", "gone");  // its parent is deleted: it stands at the top
  EXPECT_EQ(threads({"ans", "other", "deep", "root", "nobody"}), "root: root child deep q ans | other: other");
  EXPECT_EQ(threads({"here"}), "here: here");

  // A thought deleted a moment ago leads to the thread it left.
  remove("entries", "deep");
  EXPECT_EQ(threads({"deep"}), "root: root child");
  remove("entries", "ans");
  EXPECT_EQ(threads({"ans"}), "q: q");  // its question's thread, now that q stands at the top
  EXPECT_EQ(threads({}), "");

  auto reply = entry_threads(vault_, {"q"});
  ASSERT_TRUE(reply);
  EXPECT_EQ(dump_compact(threads_reply_json(*reply)).substr(0, 36), R"({"threads":[{"root_id":"q","entries")");
}

TEST_F(Threads, BoundsOnIdsAndSteps) {
  thought("t0", 0);
  for (int i = 1; i <= 250; ++i) thought("t" + std::to_string(i), i, "t" + std::to_string(i - 1));
  // 200 steps up from t250 end at t50, which is taken as the root.
  EXPECT_EQ(threads({"t250"}).substr(0, 8), "t50: t50");
  // Climbs of different lengths in one call each count their own steps.
  const std::string both = threads({"t3", "t250", "t120"});
  EXPECT_EQ(both.substr(0, 8), "t0: t0 t");
  EXPECT_NE(both.find(" | t50: t50 t51 "), std::string::npos);
  EXPECT_EQ(both.find(" | t", both.find(" | t50:") + 1), std::string::npos);  // t120 reaches t0 again
  auto root = find_thread_root(db(), "t150");
  ASSERT_TRUE(root && *root);
  EXPECT_EQ((*root)->id, "t0");

  std::vector<std::string> ids;
  ids.reserve(600);
  for (int i = 0; i < 600; ++i) ids.push_back(i < 500 ? "nobody" : "t0");
  EXPECT_EQ(threads(ids), "");  // only the first 500 are looked at
}

}  // namespace
}  // namespace mor
