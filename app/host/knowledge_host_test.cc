// The Knowledge index as the pages meet it: a real moraine-host whose model
// folder holds the synthetic model of the real sizes loads it, indexes a
// notebook, and reports it ready with every section indexed.
#include <gtest/gtest.h>

#include <thread>

#include "app/host/host_process.h"
#include "app/host/host_replies.h"
#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"
#include "core/vault/vault.h"
#include "embed/testing/synthetic_model.h"
#include "knowledge/testing/loopback_server.h"

namespace mor::app {
namespace {

// A host whose model folder holds the synthetic model of the real sizes.
testing::HostSession host_with_the_model(const testing::TempDir& dir) {
  return testing::HostSession(
      {"--data-dir", (dir / "data").string()},
      {"HOME=" + (dir / "home").string(), "MOR_EMBED_MODEL_DIR=" + embed::testing::shared_synthetic_folder().string()});
}

// The reply's value; a failed call fails the test.
Json ok_of(testing::HostSession& host, const std::string& cmd, const Json& args) {
  return testing::value_of(host.call(cmd, args), cmd, host);
}

TEST(KnowledgeThroughTheHost, TheHostLoadsTheModelIndexesANotebookAndReportsItReady) {
  testing::TempDir dir;
  testing::HostSession host = host_with_the_model(dir);
  ASSERT_TRUE(host.started());
  auto ok = [&](const std::string& cmd, const Json& args) { return ok_of(host, cmd, args); };
  const std::string notebook = ok("exploration_create", Json::object());
  const std::string first = ok("exploration_get", {{"id", notebook}})["notes"][0]["id"];
  ok("exploration_note_save", {{"id", first}, {"patch", {{"title", "Orchard"}, {"body", "Prune the pear trees in March."}}},
                               {"settle", true}});
  const std::string second = ok("exploration_note_add", {{"exploration_id", notebook}, {"title", "Seeds"}})["id"];
  ok("exploration_note_add", {{"exploration_id", notebook}, {"title", " "}});  // no section

  Json state;
  for (int i = 0; i < 600; ++i) {
    state = ok("knowledge_state", Json::object());
    if (state["index"]["ready"] == true && state["index"]["pending"] == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(state["index"]["model"], "BAAI/bge-small-en-v1.5@5c38ec7");
  EXPECT_EQ(state["index"]["ready"], true);
  EXPECT_EQ(state["index"]["sections"], 2);
  EXPECT_EQ(state["index"]["indexed"], 2);
  EXPECT_EQ(state["model"]["state"], "ready");
  EXPECT_EQ(state["model"]["error"], nullptr);
  // The model is in place, so there is nothing to download.
  Json refused = host.call("knowledge_model_download", Json::object());
  EXPECT_EQ(refused["error"], Json({{"code", "invalid"}, {"message", "the search model is already installed"}}));
  (void)second;
  EXPECT_EQ(host.finish(), 0) << host.errors();
}

// The end of input stops the index thread before the vault closes: the pass
// under way is finished and stored, none comes after it, and nothing is
// refused for a closing vault.
TEST(KnowledgeThroughTheHost, TheEndOfInputDuringAnIndexPassFinishesThePassBeforeTheVaultCloses) {
  testing::TempDir dir;
  testing::HostSession host = host_with_the_model(dir);
  ASSERT_TRUE(host.started());
  auto ok = [&](const std::string& cmd, const Json& args) { return ok_of(host, cmd, args); };
  const std::string notebook = ok("exploration_create", Json::object());
  for (int i = 0; i < 160; ++i)
    ok("exploration_note_add", {{"exploration_id", notebook}, {"title", "Bed " + std::to_string(i) + " of the garden"}});
  Json state;
  for (int i = 0; i < 2000; ++i) {
    state = ok("knowledge_state", Json::object());
    if (state["index"]["indexed"].get<int>() > 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const int indexed = state["index"]["indexed"].get<int>();
  ASSERT_GT(indexed, 0) << state.dump();
  ASSERT_GT(state["index"]["pending"].get<int>(), 0) << "passes are still to come: " << state.dump();
  // Passes follow 40 ms apart and each takes far longer: by now the next one is under way.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(host.finish(), 0) << host.errors();
  EXPECT_EQ(host.errors().find("search index"), std::string::npos) << host.errors();
  auto v = open_vault(dir / "data" / "vault", "dev");
  ASSERT_TRUE(v) << v.error().display();
  const int64_t stored = testing::query_int(v->shared->writer, "SELECT count(*) FROM knowledge_chunks");
  EXPECT_GT(stored, indexed) << "the pass under way at the end was stored";
  EXPECT_LT(stored, 160) << "no pass began after the end of input";
  close_vault(*v->shared);
}

// MOR_EMBED_BASE_URL beside the data folder: the files are asked for at the
// override (its trailing "/" dropped), and a refusal reaches the state.
TEST(KnowledgeThroughTheHost, TheDownloadAsksTheTestAddressAndReportsARefusal) {
  testing::TempDir dir;
  mor::testing::LoopbackServer server;  // knows no file: every answer is 404
  testing::HostSession host({"--data-dir", (dir / "data").string()},
                            {"HOME=" + (dir / "home").string(), "MOR_EMBED_BASE_URL=" + server.base() + "/m/"});
  ASSERT_TRUE(host.started());
  Json started = host.call("knowledge_model_download", Json::object());
  EXPECT_TRUE(started.contains("ok") && started["ok"].is_null()) << started.dump();
  Json state;
  for (int i = 0; i < 600; ++i) {
    state = host.call("knowledge_state", Json::object()).value("ok", Json());
    if (state["model"]["state"] == "failed") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(state["model"]["state"], "failed");
  EXPECT_EQ(state["model"]["error"], "the download of config.json was refused (404 Not Found)");
  EXPECT_EQ(server.requests("/m/config.json"), 1);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "data" / "models" / "bge-small-en-v1.5"));
  EXPECT_EQ(host.finish(), 0) << host.errors();
}

}  // namespace
}  // namespace mor::app
