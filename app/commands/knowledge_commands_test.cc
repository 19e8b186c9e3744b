/*
 * Runs the knowledge commands through the real command table against a vault with one note and an
 * indexer whose parts the tests set by hand. The reported state comes from two places: the stored
 * model state and the embedder in the vault's slot. The tests change one or the other to see which
 * of them decides. Wake flags, chunk counts and download counters show whether a command acted or
 * was refused.
 */
#include <gtest/gtest.h>

#include <thread>

#include "app/commands/command_table_test.h"
#include "core/services/knowledge/index_pass.h"
#include "core/services/notebooks/notebook_operations.h"
#include "core/testing/test_embedder.h"
#include "core/vault/embedder_slot.h"
#include "knowledge/knowledge_indexer.h"

namespace mor::app {
namespace {

class KnowledgeCommands : public CommandTableTest {
 protected:
  // The base class must be set up first, since the directory, vault and states used below come
  // from it. The single note is the one section that the expected counts refer to.
  void SetUp() override {
    CommandTableTest::SetUp();
    indexer_ = std::make_shared<KnowledgeIndexer>(dir_ / "models", vault_);
    // Nothing listens on port 1: a download started here fails at once.
    indexer_->download_base = "http://127.0.0.1:1";
    states_->manage_knowledge(indexer_);
    auto notebook = create_notebook(vault_, std::nullopt);
    ASSERT_TRUE(notebook);
    auto n = add_note(vault_, *notebook, std::nullopt, "Trip");
    ASSERT_TRUE(n);
  }
  // Calls a command as the named window and without arguments, which lets a test see the refusal
  // for windows other than the main one.
  CommandReply from(const std::string& window, const std::string& name) {
    CommandCall c{name, Json::parse("{}"), window, states_};
    return run_command(*table_.find(name), c);
  }
  // The flag is reached under wake_mutex both here and in woken().
  void clear_wake() {
    std::lock_guard lock(indexer_->wake_mutex);
    indexer_->wake = false;
  }
  bool woken() {
    std::lock_guard lock(indexer_->wake_mutex);
    return indexer_->wake;
  }

  std::shared_ptr<KnowledgeIndexer> indexer_;
};

TEST_F(KnowledgeCommands, TheStateTellsTheIndexAndTheModelInOrder) {
  // Ready is stored while the embedder slot is still empty, so the reply says missing. The 12
  // bytes set next are reported as 0, because the count shows only during a download.
  set_model_state(*indexer_, ModelStateWord::Ready, std::nullopt);
  indexer_->downloaded = 12;
  EXPECT_EQ(ok("knowledge_state", "{}"),
            R"({"index":{"model":"","ready":false,"sections":1,"indexed":0,"pending":1},)"
            R"("model":{"state":"missing","downloaded":0,"total":133698555,"error":null}})")
      << "a stored ready without a model reads missing";

  // With the stored state now downloading, the same counter comes through as 12.
  set_model_state(*indexer_, ModelStateWord::Downloading, std::nullopt);
  EXPECT_EQ(Json::parse(ok("knowledge_state", "{}"))["model"]["downloaded"], 12);

  set_model_state(*indexer_, ModelStateWord::Ready, std::nullopt);
  auto model = std::make_shared<mor::testing::TestEmbedder>();
  // With an embedder in the slot, the stored ready is believed. The index pass then takes the one
  // section from pending 1 to indexed 1.
  put_embedder(*vault_.embedder_slot, model);
  ASSERT_TRUE(run_index_pass(vault_, *model));
  EXPECT_EQ(ok("knowledge_state", "{}"),
            R"({"index":{"model":"test/embedder@0000000","ready":true,"sections":1,"indexed":1,"pending":0},)"
            R"("model":{"state":"ready","downloaded":0,"total":133698555,"error":null}})");
  // Any window may ask.
  EXPECT_TRUE(from("capture", "knowledge_state").ok);
}

TEST_F(KnowledgeCommands, ARebuildComesOnlyFromTheMainWindowEmptiesTheIndexAndWakesIt) {
  auto model = std::make_shared<mor::testing::TestEmbedder>();
  put_embedder(*vault_.embedder_slot, model);
  ASSERT_TRUE(run_index_pass(vault_, *model));
  // Cleared after the setup, so a flag found set later can only come from the command under test.
  clear_wake();
  // The refused call must leave both traces untouched: the one chunk stays and the flag stays
  // clear. The allowed call below changes both.
  auto refused = from("capture", "knowledge_index_rebuild");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(dump(refused), R"({"code":"knowledge_not_here","message":"Knowledge can only be managed from the main window"})");
  EXPECT_EQ(testing::query_int(vault_.shared->writer, "SELECT count(*) FROM knowledge_chunks"), 1);
  EXPECT_FALSE(woken());
  EXPECT_EQ(ok("knowledge_index_rebuild", "{}"), "null");
  EXPECT_EQ(testing::query_int(vault_.shared->writer, "SELECT count(*) FROM knowledge_chunks"), 0);
  EXPECT_TRUE(woken());
}

TEST_F(KnowledgeCommands, TheDownloadStartsOnceAndRefusesWhenAModelIsLoaded) {
  EXPECT_EQ(dump(from("capture", "knowledge_model_download")),
            R"({"code":"knowledge_not_here","message":"Knowledge can only be managed from the main window"})");
  // Stands for a running download. The counter is set to 40 so that a second start, which would
  // disturb it, could be noticed.
  set_model_state(*indexer_, ModelStateWord::Downloading, std::nullopt);
  indexer_->downloaded = 40;
  EXPECT_EQ(ok("knowledge_model_download", "{}"), "null");
  EXPECT_EQ(indexer_->downloaded, 40u) << "a running download is left alone";

  // A failed state does not block a new attempt. This one really starts, and fails against the
  // address given in SetUp.
  set_model_state(*indexer_, ModelStateWord::Failed, "earlier failure");
  EXPECT_EQ(ok("knowledge_model_download", "{}"), "null");
  // The command answers before the download has ended, so the test polls, for at least 10 seconds
  // (2000 waits of 5 ms) before it gives up.
  for (int i = 0; i < 2000 && read_model_state(*indexer_).state == ModelStateWord::Downloading; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  auto state = read_model_state(*indexer_);
  EXPECT_EQ(state.state, ModelStateWord::Failed);
  EXPECT_EQ(state.error, "cannot reach huggingface.co. Check the connection and try again.");

  // The stored state is still failed here, so it is the filled slot alone that brings the refusal.
  put_embedder(*vault_.embedder_slot, std::make_shared<mor::testing::TestEmbedder>());
  auto installed = call("knowledge_model_download", "{}");
  EXPECT_FALSE(installed.ok);
  EXPECT_EQ(dump(installed), R"({"code":"invalid","message":"the search model is already installed"})");
}

TEST_F(KnowledgeCommands, WithoutTheIndexTheCommandsAskToTryAgain) {
  // Takes the indexer away again after SetUp, while the app state stays, so the reply comes from
  // the indexer check and is bare text.
  states_->manage_knowledge(nullptr);
  EXPECT_EQ(dump(call("knowledge_state", "{}")), "`model` of command `knowledge_state` is not ready yet; try again");
}

}  // namespace
}  // namespace mor::app
