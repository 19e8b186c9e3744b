// Search as the pages meet it: a real moraine-host whose model folder holds
// the synthetic model of the real sizes finds a note by words everywhere and,
// once the index has embedded it, searches Knowledge by meaning too.
#include <gtest/gtest.h>

#include <thread>

#include "app/host/host_process.h"
#include "core/testing/temp_dir.h"
#include "embed/testing/synthetic_model.h"

namespace mor::app {
namespace {

// A host whose model folder holds the synthetic model.
class SearchThroughTheHost : public ::testing::Test {
 protected:
  // The answer of a call that must succeed.
  Json ok(const std::string& cmd, const Json& args) {
    Json reply = host_.call(cmd, args);
    EXPECT_TRUE(reply.contains("ok")) << cmd << ": " << reply.dump() << host_.errors();
    return reply.value("ok", Json());
  }

  testing::TempDir dir_;
  testing::HostSession host_{{"--data-dir", (dir_ / "data").string()},
                             {"HOME=" + (dir_ / "home").string(),
                              "MOR_EMBED_MODEL_DIR=" + embed::testing::shared_synthetic_folder().string()}};
};

TEST_F(SearchThroughTheHost, NotesAreFoundByWordsAndKnowledgeSearchUsesTheLoadedModel) {
  ASSERT_TRUE(host_.started());
  const std::string notebook = ok("exploration_create", Json::object());
  const std::string note = ok("exploration_get", {{"id", notebook}})["notes"][0]["id"];
  ok("exploration_note_save",
     {{"id", note}, {"patch", {{"title", "Orchard"}, {"body", "Prune the pear trees in March."}}}, {"settle", true}});

  Json found = ok("search", {{"query", "pear prun"}, {"limit", 4}});
  ASSERT_EQ(found["notes"].size(), 1u) << found.dump();
  EXPECT_EQ(found["notes"][0]["id"], note);
  EXPECT_EQ(found["notes"][0]["snippet"], "«Prune» the «pear» trees in March.");
  EXPECT_EQ(ok("archive_search", {{"query", "pear"}})["notes"], Json::array());

  Json state;
  for (int i = 0; i < 600; ++i) {
    state = ok("knowledge_state", Json::object());
    if (state["index"]["ready"] == true && state["index"]["pending"] == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(state["index"]["indexed"], 1) << state.dump();
  Json reply = ok("knowledge_search", {{"query", "pear trees"}, {"limit", nullptr}});
  EXPECT_EQ(reply["semantic"], true);
  EXPECT_EQ(reply["pending"], 0);
  ASSERT_FALSE(reply["hits"].empty()) << reply.dump();
  EXPECT_EQ(reply["hits"][0]["note_id"], note);
  EXPECT_EQ(reply["hits"][0]["keyword"], true);
  EXPECT_EQ(reply["hits"][0]["excerpt"], "Prune the «pear» «trees» in March.");
  EXPECT_EQ(host_.finish(), 0) << host_.errors();
}

}  // namespace
}  // namespace mor::app
