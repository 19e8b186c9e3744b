// Switching the active context and archiving it, through the command table
// with a stand-in shell that records what the pages and windows were sent.
#include <gtest/gtest.h>

#include <fstream>

#include "app/commands/active_context.h"
#include "app/commands/command_table_test.h"
#include "app/commands/fake_shell_services.h"
#include "core/testing/fixture_db.h"

namespace mor::app {
namespace {

using testing::must_exec;

// Four contexts cover the cases a switch or an archive has to tell apart: 'live' is plain, 'done'
// is finished, 'shelved' is already archived (at 7) and 'filed' lies in folder 'f'. Each test
// starts with none of them made active here.
class ActiveContext : public CommandTableTest {
 protected:
  void SetUp() override {
    CommandTableTest::SetUp();
    // Only the directory is made. The settings file itself is left to the commands, so a test that
    // finds text in it knows a command wrote it.
    std::filesystem::create_directories(dir_ / "config");
    state()->settings_path = dir_ / "config" / "device.json";
    states_->manage_shell(shell_);
    // A fixed time far from the 1s and the 7 of the rows below, so a time written by a command can
    // be recognised and compared exactly.
    vault_.shared->clock_override = 50'000;
    // Written as plain SQL, so that a context can begin finished or archived without running the
    // commands under test. No rev is given; the autosave test relies on it starting at 1.
    must_exec(vault_.shared->writer, R"(
      INSERT INTO folders(id, name, created_at, updated_at) VALUES ('f', 'Work', 1, 1);
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, finished, archived_at, folder_id) VALUES
        ('live', 'Live', 1, 1, 1, NULL, NULL, NULL), ('done', 'Done', 1, 1, 1, 'completed', NULL, NULL),
        ('shelved', 'Shelved', 1, 1, 1, NULL, 7, NULL), ('filed', 'Filed', 1, 1, 1, NULL, NULL, 'f');
    )");
  }
  std::shared_ptr<AppState> state() { return states_->app_state(); }
  std::optional<std::string> active() { return get_active_context_id(*state()); }
  // Reads the file from disk rather than the settings in memory, to prove that a switch was saved.
  // A file that can't be opened gives an empty string.
  std::string settings_file() {
    std::ifstream in(dir_ / "config" / "device.json");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A fingerprint of the vault: the number of logged changes, then the id, rev and times of the
  // contexts run together, a fresh 'live' giving "live111". Comparing it before and after a
  // command shows whether any of these moved.
  std::string vault_rows() {
    return testing::query_text(vault_.shared->writer,
                               "SELECT (SELECT count(*) FROM change_log) || ' ' || "
                               "(SELECT group_concat(id || rev || last_active_at || updated_at) FROM contexts)");
  }

  std::shared_ptr<FakeShellServices> shell_ = std::make_shared<FakeShellServices>(states_);
};

TEST_F(ActiveContext, SwitchingWritesTheSettingsTellsThePagesAndShowsTheWindow) {
  const std::string rows = vault_rows();
  // The second switch goes to the context that is already active. It must answer the same way and
  // still tell the pages and show the window, hence the doubled list below.
  for (const char* to : {"done", "done"}) {
    auto reply = call("context_switch", (std::string(R"({"to": ")") + to + R"("})").c_str());
    ASSERT_TRUE(reply.ok) << dump(reply);
    EXPECT_EQ(Json::parse(dump(reply))["finished"], "completed");
  }
  EXPECT_EQ(active(), "done");
  EXPECT_NE(settings_file().find(R"("active_context_id": "done")"), std::string::npos) << settings_file();
  EXPECT_EQ(shell_->shown(), (std::vector<std::string>{"mor://active-changed \"done\"", "main",
                                                       "mor://active-changed \"done\"", "main"}));
  EXPECT_EQ(vault_rows(), rows);  // a switch writes nothing to the vault
}

TEST_F(ActiveContext, SwitchingToWhatCannotBeActiveChangesNothing) {
  // Gives the refusals something to disturb. This switch leaves two entries with the shell, the
  // event and the window, so the size of 2 checked at the end means the refusals sent nothing.
  ASSERT_TRUE(call("context_switch", R"({"to": "live"})").ok);
  struct Case {
    const char* args;
    std::string error;
  };
  const Case cases[] = {
      {R"({"to": "shelved"})",
       R"({"code":"invalid","message":"invalid input: this context is in the Archive. Restore it first"})"},
      {R"({"to": "nobody"})", R"({"code":"not_found","message":"not found: context nobody"})"},
  };
  for (const auto& c : cases) {
    auto reply = call("context_switch", c.args);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(dump(reply), c.error);
  }
  // A title of blanks only is refused before anything is created: the four contexts of the fixture
  // remain four, and 'live' stays active.
  auto blank = call("context_create_and_switch", R"({"title": "  "})");
  EXPECT_EQ(dump(blank), R"({"code":"invalid","message":"invalid input: a context needs a title"})");
  EXPECT_EQ(active(), "live");
  EXPECT_EQ(shell_->shown().size(), 2u);
  EXPECT_EQ(testing::query_int(vault_.shared->writer, "SELECT count(*) FROM contexts"), 4);
}

TEST_F(ActiveContext, ArchivingClearsTheActiveContextOnlyWhenItWasArchived) {
  ASSERT_TRUE(call("context_switch", R"({"to": "filed"})").ok);
  // 'live' isn't the active context here, so archiving it must leave 'filed' active.
  ASSERT_TRUE(call("context_archive", R"({"id": "live"})").ok);
  EXPECT_EQ(active(), "filed");
  auto archived = call("context_archive", R"({"id": "live"})");  // again: nothing written
  ASSERT_TRUE(archived.ok);
  EXPECT_EQ(Json::parse(dump(archived))["archived_at"], 50'000);
  EXPECT_EQ(active(), "filed");

  // 'filed' is archived through its folder, not by its own id, and that too must clear the active
  // context, in memory and in the settings file.
  auto counts = call("folder_archive", R"({"id": "f"})");
  EXPECT_EQ(dump(counts), R"({"folders":1,"contexts":1})");
  EXPECT_EQ(active(), std::nullopt);
  EXPECT_NE(settings_file().find(R"("active_context_id": null)"), std::string::npos) << settings_file();

  // The direct case: the context that is archived is itself the active one. Being finished doesn't
  // stop 'done' from being switched to or archived.
  ASSERT_TRUE(call("context_switch", R"({"to": "done"})").ok);
  ASSERT_TRUE(call("context_archive", R"({"id": "done"})").ok);
  EXPECT_EQ(active(), std::nullopt);
}

TEST_F(ActiveContext, TheFieldAutosaveAnswersTheSavedContext) {
  // The stored rev is 1 and matches expected_rev, so the save goes through and moves it to 2.
  auto saved = call("context_autosave", R"({"id": "live", "patch": {"next_action": "call", "expected_rev": 1},
                                            "settle": true})");
  ASSERT_TRUE(saved.ok) << dump(saved);
  EXPECT_EQ(Json::parse(dump(saved))["rev"], 2);
  // The same expected_rev of 1 is now one behind, so the title isn't saved and the reply names
  // both revs.
  auto stale = call("context_autosave", R"({"id": "live", "patch": {"title": "X", "expected_rev": 1}, "settle": false})");
  EXPECT_EQ(dump(stale),
            R"j({"code":"conflict","message":"conflict: context changed (have rev 1, stored rev 2)"})j");
  // A missing argument is answered with a plain string, not with the object of code and message
  // that a refusal by the service has.
  auto missing = call("context_autosave", R"({"id": "live", "patch": {}})");
  EXPECT_EQ(dump(missing), "invalid args `settle` for command `context_autosave`: command context_autosave missing "
                           "required key settle");
  auto got = call("context_get", R"({"id": "shelved"})");
  EXPECT_EQ(Json::parse(dump(got))["archived_at"], 7);
}

TEST_F(ActiveContext, FolderAndArchiveCommandsAnswerTheirRecords) {
  // From "Work" to "work": a new name that differs only in case must not collide with the folder's
  // own old name.
  EXPECT_EQ(Json::parse(dump(call("folder_rename", R"({"id": "f", "name": "work"})")))["name"], "work");
  EXPECT_EQ(Json::parse(dump(call("folder_move", R"({"id": "f", "parent_id": null})")))["parent_id"], nullptr);
  EXPECT_EQ(Json::parse(dump(call("context_set_folder", R"({"id": "live", "folder_id": "f"})")))["folder_id"], "f");
  // The steps of this test build on each other: 'filed' was in the folder from the start and
  // 'live' was moved in just above, which makes the 2 contexts here and in the archive and restore
  // below.
  EXPECT_EQ(dump(call("folder_delete", R"({"id": "f"})")),
            R"({"code":"invalid","message":"invalid input: this folder still holds 2 contexts. Move them out, or )"
            R"(archive the folder instead. Nothing is deleted along with a folder"})");
  EXPECT_EQ(dump(call("folder_archive", R"({"id": "f"})")), R"({"folders":1,"contexts":2})");
  EXPECT_EQ(dump(call("folder_restore", R"({"id": "f"})")),
            R"({"folders":1,"contexts":2,"at_top_level":false,"renamed_to":null})");
  EXPECT_EQ(dump(call("context_restore", R"({"id": "shelved"})")),
            R"({"folders":0,"contexts":1,"at_top_level":false,"renamed_to":null})");
  // The folder with its two contexts and 'shelved' have all been restored by now, so the Archive
  // is empty.
  EXPECT_EQ(dump(call("archive_list", "{}")), R"({"folders":[],"contexts":[],"captures":[]})");
  EXPECT_EQ(dump(call("archive_delete_context", R"({"id": "live"})")),
            R"({"code":"invalid","message":"invalid input: only a context in the Archive can be deleted from it"})");
  // The same delete that was just refused succeeds once 'live' is archived. The folder stayed
  // restored, so its own delete is still refused.
  ASSERT_TRUE(call("context_archive", R"({"id": "live"})").ok);
  EXPECT_EQ(dump(call("archive_delete_context", R"({"id": "live"})")), R"({"folders":0,"contexts":1})");
  EXPECT_EQ(dump(call("archive_delete_folder", R"({"id": "f"})")),
            R"({"code":"invalid","message":"invalid input: only a folder in the Archive can be deleted from it"})");
}

}  // namespace
}  // namespace mor::app
