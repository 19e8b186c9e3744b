/*
 * Runs the whole start-up sequence on real files in a temporary folder and checks the outcome, the
 * registered states and what is left on disk. The Setup fixture supplies the environment and one
 * set of states; TutorialSetup adds the folder layout of a tutorial start. Tests put a vault or a
 * settings file in place first, call run, and read the result through the outcome variant. A test
 * that gets a ready start closes its vault itself, because run_setup_core leaves it open for the
 * program.
 */
#include "app/setup/setup_core.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include <asio/thread_pool.hpp>

#include "ai/testing/fake_provider.h"
#include "ai/testing/wire_fixture.h"
#include "app/settings/device_settings_file.h"
#include "app/setup/key_service_name.h"
#include "ai/gateway/gateway_runs.h"
#include "app/tutorial/tutorial_folders.h"
#include "core/vault/vault_info.h"
#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"
#include "knowledge/knowledge_indexer.h"
#include "core/vault/write_tx.h"

namespace mor::app {
namespace {

namespace fs = std::filesystem;
using testing::must_exec;

// Reads the file in binary, so comparisons see its bytes unchanged. A file that cannot be opened
// gives an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// Holds the temporary folder, the variables and the states for one test. Several starts in one
// test share them, so what an earlier run wrote or registered is still there for the next.
class Setup : public ::testing::Test {
 protected:
  // HOME points into the temporary folder too, so the per-user folders never lie in the real home.
  // A test that erases MOR_DATA_DIR relies on this.
  Setup() { vars_ = {{"MOR_DATA_DIR", data_.string()}, {"HOME", (dir_ / "home").string()}}; }

  SetupOutcome run(StartInfo start = {}, ChangeCallback sink = {}, std::function<void(const Vault&)> work_timer = {}) {
    // The lookup owns a copy, so a later change to vars_ affects the next run and not one already
    // started.
    auto vars = vars_;
    EnvLookup env = [vars](const char* name) -> std::optional<std::string> {
      auto it = vars.find(name);
      if (it == vars.end()) return std::nullopt;
      return it->second;
    };
    // The fields follow SetupInput's declaration order. The conversion progress callback is left
    // out and stays empty.
    return run_setup_core({std::move(start), env, std::move(sink), states_, std::move(work_timer), runtime_});
  }
  // A vault in the user's folder, made before the start, with `sql` run in it.
  void make_vault(std::string_view sql) {
    // The device id differs from the one the start will use, as for a vault made by an earlier
    // run.
    auto v = open_vault(data_ / "vault", "dev-before");
    ASSERT_TRUE(v) << v.error().display();
    if (!sql.empty()) must_exec(v->shared->writer, sql);
    // Closed again so that the start under test opens the vault from disk itself.
    close_vault(*v->shared);
  }
  fs::path settings_file() const { return data_ / "config" / "device.json"; }

  // Declared first because data_ is built from it; being destroyed last, it also outlives the
  // members below.
  testing::TempDir dir_;
  fs::path data_ = dir_ / "data";
  std::map<std::string, std::string> vars_;
  std::shared_ptr<ManagedStates> states_ = std::make_shared<ManagedStates>();
  // Empty by default, which is enough while no test sends a request; the gateway test puts a
  // pool's executor here.
  asio::any_io_executor runtime_;
};

// A first start on an empty disk: the settings are written before the vault is opened, so the id
// in the file, in the state and in the vault must be one and the same.
TEST_F(Setup, AMissingSettingsFileIsCreatedAndItsDeviceIdOpensTheVault) {
  ASSERT_FALSE(fs::exists(settings_file()));
  auto outcome = run();
  auto* ready = std::get_if<SetupReady>(&outcome);
  ASSERT_TRUE(ready);
  // The fields are vault, config, data and base; the last two are equal outside tutorial mode.
  EXPECT_EQ(ready->folders, (AppFolders{data_ / "vault", data_ / "config", data_, data_}));
  EXPECT_FALSE(ready->ai_base_override);
  auto on_disk = read_device_settings(slurp(settings_file()));
  ASSERT_TRUE(on_disk);
  EXPECT_EQ(on_disk->capture_shortcut, "Ctrl+Shift+Space");
  EXPECT_EQ(ready->state->vault.shared->device_id, on_disk->device_id);
  EXPECT_EQ(ready->state->settings, *on_disk);
  EXPECT_EQ(ready->state->settings_path, settings_file());
  EXPECT_FALSE(ready->state->tutorial);
  // The registered state is the very object the outcome holds, not a copy.
  EXPECT_EQ(states_->app_state(), ready->state);
  close_vault(*ready->state->vault.shared);
}

// Covers the default model folder, one chosen by variable, and a start without MOR_DATA_DIR, where
// the download address is set but must be ignored.
TEST_F(Setup, TheKnowledgeIndexStartsWithItsModelFolderAndTheTestAddressOnlyBesideADataFolder) {
  struct Case {
    bool data_dir;
    std::optional<std::string> model_dir;
    fs::path folder;
    std::optional<std::string> base;
  };
  const fs::path home_base = dir_ / "home" / ".local" / "share" / "app.moraine.desktop";
  // The case without a data folder comes last because the loop erases MOR_DATA_DIR and never puts
  // it back.
  for (const Case& c : std::vector<Case>{
           {true, std::nullopt, data_ / "models" / "bge-small-en-v1.5", "http://127.0.0.1:9/m"},
           {true, (dir_ / "own-model").string(), dir_ / "own-model", "http://127.0.0.1:9/m"},
           {false, std::nullopt, home_base / "models" / "bge-small-en-v1.5", std::nullopt},
       }) {
    // The two trailing slashes are there to be dropped: the expected address ends in "/m".
    vars_["MOR_EMBED_BASE_URL"] = "http://127.0.0.1:9/m//";
    if (!c.data_dir) vars_.erase("MOR_DATA_DIR");
    if (c.model_dir) {
      vars_["MOR_EMBED_MODEL_DIR"] = *c.model_dir;
    } else {
      vars_.erase("MOR_EMBED_MODEL_DIR");
    }
    auto outcome = run();
    auto* ready = std::get_if<SetupReady>(&outcome);
    ASSERT_TRUE(ready);
    auto indexer = states_->knowledge();
    ASSERT_TRUE(indexer);
    EXPECT_EQ(indexer->model_folder, c.folder);
    EXPECT_EQ(indexer->download_base, c.base);
    // No case puts a model in place, so the indexer must report it missing whatever the folder.
    EXPECT_EQ(read_model_state(*indexer).state, ModelStateWord::Missing);
    // The next round may open the same vault folder again, as the first two do.
    close_vault(*ready->state->vault.shared);
  }
}

// Three starts in a row: the data folder as given, the same folder spelled with "..", and none at
// all. The first two must agree on the service name and the third must use the plain one.
TEST_F(Setup, TheKeyStoreHasTheTestServiceNameOfAFolderChosenForTheRun) {
  auto chosen = run();
  auto* ready = std::get_if<SetupReady>(&chosen);
  ASSERT_TRUE(ready);
  ASSERT_TRUE(ready->key_store);
  EXPECT_EQ(ready->key_store->service_name(), test_key_service_name(data_));
  close_vault(*ready->state->vault.shared);

  // The same folder spelled another way is the same folder.
  vars_["MOR_DATA_DIR"] = (dir_ / "x" / ".." / "data").string();
  auto respelled = run();
  ready = std::get_if<SetupReady>(&respelled);
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->key_store->service_name(), test_key_service_name(data_));
  close_vault(*ready->state->vault.shared);

  // Now the per-user folder under the temporary HOME is used, which was not chosen for the run.
  vars_.erase("MOR_DATA_DIR");
  auto own = run();
  ready = std::get_if<SetupReady>(&own);
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->key_store->service_name(), "app.moraine.desktop");
  close_vault(*ready->state->vault.shared);
}

TEST_F(Setup, ATutorialVaultInTheUsersFolderIsRefused) {
  // This row in app_meta is what marks a vault as the tutorial's.
  make_vault("INSERT INTO app_meta(key, value) VALUES ('environment', 'tutorial')");
  auto outcome = run();
  auto* stop = std::get_if<FatalStop>(&outcome);
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->message, "This folder holds the tutorial's example data, not your own. Nothing was changed.");
  // The stop names the vault folder inside the data folder, not the data folder itself.
  EXPECT_EQ(stop->folder, path_display_text(data_ / "vault"));
  EXPECT_EQ(fatal_error_line(*stop),
            "[moraine] could not open the vault: This folder holds the tutorial's example data, not your own. "
            "Nothing was changed.");
  EXPECT_EQ(fatal_dialog_text(*stop), stop->message + "\n\nYour data folder:\n" + stop->folder);
  // A fatal stop must leave no state behind for a command to find.
  EXPECT_FALSE(states_->app_state());
}

TEST_F(Setup, AVaultThatCannotBeOpenedStopsWithItsFolder) {
  fs::create_directories(data_);
  // A regular file takes the folder's name, so the vault folder cannot be made or opened.
  std::ofstream(data_ / "vault") << "a file where the vault folder belongs";
  auto outcome = run();
  auto* stop = std::get_if<FatalStop>(&outcome);
  ASSERT_TRUE(stop);
  // The wording depends on the underlying error, so the test asks only that there is some.
  EXPECT_FALSE(stop->message.empty());
  EXPECT_EQ(stop->folder, path_display_text(data_ / "vault"));
  EXPECT_FALSE(states_->app_state());
}

// One usable context is compared with an archived, a deleted and an absent one. The file's unknown
// "theme" member serves as a tell-tale: it survives as long as the settings are not written again.
TEST_F(Setup, ARememberedContextIsKeptOnlyWhileItIsUsable) {
  make_vault(R"(
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('live', 'A', 1, 1, 1);
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, archived_at)
      VALUES ('archived', 'B', 1, 1, 1, 2);
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, deleted_at)
      VALUES ('deleted', 'C', 1, 1, 1, 2);
  )");
  struct Case {
    std::string remembered;
    bool kept;
  };
  // "gone" has no row in the vault at all, while the archived and deleted contexts are still there
  // with their marks.
  for (const Case& c : {Case{"live", true}, Case{"archived", false}, Case{"deleted", false}, Case{"gone", false}}) {
    fs::create_directories(settings_file().parent_path());
    // The member of our own vanishes only when the file is rewritten.
    std::ofstream(settings_file(), std::ios::trunc)
        << R"({"device_id":"d1","capture_shortcut":"Ctrl+Q","active_context_id":")" << c.remembered
        << R"(","theme":"dark"})";
    auto outcome = run();
    auto* ready = std::get_if<SetupReady>(&outcome);
    ASSERT_TRUE(ready) << c.remembered;
    const std::string file = slurp(settings_file());
    auto on_disk = read_device_settings(file);
    ASSERT_TRUE(on_disk);
    if (c.kept) {
      EXPECT_EQ(ready->state->settings.active_context_id, c.remembered);
      // A kept context must not cause a write, so the unknown member is still in the file.
      EXPECT_NE(file.find("theme"), std::string::npos) << "rewritten though nothing changed";
    } else {
      EXPECT_FALSE(ready->state->settings.active_context_id) << c.remembered;
      EXPECT_FALSE(on_disk->active_context_id) << c.remembered;
      EXPECT_EQ(file.find("theme"), std::string::npos) << c.remembered;
      // Forgetting the context must leave the other settings as the user had them.
      EXPECT_EQ(on_disk->capture_shortcut, "Ctrl+Q");
    }
    close_vault(*ready->state->vault.shared);
  }
}

// The same start is tried twice: with an address of the wrong form, which must not even create the
// data folder, and then with a valid one, which shows the failed try left nothing in the way.
TEST_F(Setup, ABadAiBaseAddressFailsBeforeAnythingIsTouched) {
  vars_["MOR_AI_BASE_URL"] = "http://localhost:8080";
  auto outcome = run();
  auto* failure = std::get_if<SetupFailure>(&outcome);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->text,
            "a stand-in provider is http://127.0.0.1:<port> and nothing else, not 'http://localhost:8080'");
  EXPECT_FALSE(fs::exists(data_));

  vars_["MOR_AI_BASE_URL"] = "http://127.0.0.1:8080";
  outcome = run();
  auto* ready = std::get_if<SetupReady>(&outcome);
  ASSERT_TRUE(ready);
  // The outcome carries the address exactly as it was given.
  EXPECT_EQ(ready->ai_base_override, "http://127.0.0.1:8080");
  close_vault(*ready->state->vault.shared);
}

// The gateway is registered with its four clients; the Anthropic and OpenAI
// clients post to the stand-in address once it is taken.
TEST_F(Setup, TheGatewaysClientsReachTheStandInProvider) {
  ai::testing::FakeProvider fake;
  vars_["MOR_AI_BASE_URL"] = fake.base();
  asio::thread_pool pool(1);
  // Has to be set before run, which hands the executor to the gateway.
  runtime_ = pool.get_executor();
  auto outcome = run();
  auto* ready = std::get_if<SetupReady>(&outcome);
  ASSERT_TRUE(ready);
  ASSERT_EQ(states_->gateway(), ready->gateway);
  const ai::Gateway& gateway = *ready->gateway;
  std::vector<std::string_view> ids;
  ids.reserve(gateway.providers.size());
  for (const auto& provider : gateway.providers) ids.push_back(provider->provider_id());
  // The order matters below, where the index into routes is also the index into providers.
  EXPECT_EQ(ids, (std::vector<std::string_view>{"anthropic", "openai", "lm_studio", "openai_compatible"}));
  EXPECT_EQ(gateway.address_override, fake.base());

  const ai::ApiKey key = ai::testing::test_key("Zq9-setup.key");
  // The first two providers with the path each is expected to post to.
  const std::pair<const char*, const char*> routes[] = {{"anthropic", "/v1/messages"}, {"openai", "/v1/responses"}};
  for (size_t i = 0; i < 2; ++i) {
    // The reply is put in place before the request goes out. An empty event stream is enough,
    // since the test checks only that a stream opens.
    fake.script(routes[i].second, Json::array({ai::testing::event_stream({})}));
    // Resolved with the gateway's own override, so the request goes to the fake server and not to
    // the provider's public address.
    auto destination = ai::resolve_destination(ai::Connection{"c1", routes[i].first, "Mine"}, gateway.address_override);
    ASSERT_TRUE(destination.has_value()) << destination.error().message;
    const ai::ProviderRequest request{*destination, "m", "", {}};
    ai::SendOutcome sent = ai::testing::send_now(pool.get_executor(), *gateway.providers[i], request, &key, 16);
    EXPECT_TRUE(std::holds_alternative<ai::ReplyStream>(sent)) << routes[i].first;
  }
  // What the server received proves the routing; the reply alone would not show which path was
  // used.
  Json requests = fake.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].at("path"), "/v1/messages");
  EXPECT_EQ(requests[1].at("path"), "/v1/responses");
  // The gateway is closed first, then the pool's work is waited for, and the vault goes last
  // because the gateway was started on it.
  ai::close_gateway(*ready->gateway);
  pool.join();
  close_vault(*ready->state->vault.shared);
}

TEST_F(Setup, WithoutAStandInTheClientsKeepTheProvidersOwnAddresses) {
  auto outcome = run();
  auto* ready = std::get_if<SetupReady>(&outcome);
  ASSERT_TRUE(ready);
  const ai::Gateway& gateway = *ready->gateway;
  EXPECT_FALSE(gateway.address_override);
  for (const auto& [index, address] : {std::pair<size_t, std::string>{0, "https://api.anthropic.com"},
                                       std::pair<size_t, std::string>{1, "https://api.openai.com"}}) {
    ai::Destination to{"c1", std::string(gateway.providers[index]->provider_id()), address, address, false,
                       Reach::Remote};
    // No value means the client has no objection to the destination.
    EXPECT_EQ(gateway.providers[index]->check_destination(to), std::nullopt) << address;
  }
  close_vault(*ready->state->vault.shared);
}

// MOR_DATA_DIR is still set here, yet without HOME the start fails and the data folder is not
// created.
TEST_F(Setup, ThePerUserFolderIsNeededEvenWithADataFolder) {
  vars_.erase("HOME");
  auto outcome = run();
  auto* failure = std::get_if<SetupFailure>(&outcome);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->text, "not found: the application data folder is not known");
  EXPECT_FALSE(fs::exists(data_));
}

TEST_F(Setup, ATutorialFolderErrorStopsBeforeAnyFolderIsMade) {
  // The error comes from the caller's start information; the rest of the environment is in order,
  // so nothing else could cause the stop.
  auto outcome = run({.tutorial_error = "the application data folder is not known"});
  auto* stop = std::get_if<FatalStop>(&outcome);
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->message, "the application data folder is not known");
  // A fixed text stands in the folder's place, since no tutorial folder is known at this point.
  EXPECT_EQ(stop->folder, "(the tutorial's folder)");
  EXPECT_FALSE(fs::exists(data_));
  EXPECT_FALSE(states_->app_state());
}

// Adds a tutorial inside the data folder: its vault and settings lie under data_/tutorial, while
// the base given to the start is data_ itself.
class TutorialSetup : public Setup {
 protected:
  fs::path tutorial_ = data_ / "tutorial";
  fs::path tutorial_settings() const { return tutorial_ / "config" / "device.json"; }
  SetupOutcome start_tutorial() {
    // A failed preparation is recorded and the run goes on, because an ASSERT cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(prepare_tutorial_folder(data_));
    return run({.tutorial_base = data_});
  }
  // A vault in the tutorial's folder, as an earlier start left it.
  void leave_tutorial_vault(std::string_view sql) {
    // Prepared in the same way as for a real start, so that what the start refuses or resets is
    // the vault and not the folder.
    ASSERT_TRUE(prepare_tutorial_folder(data_));
    auto v = open_vault(tutorial_ / "vault", "dev-before");
    ASSERT_TRUE(v) << v.error().display();
    must_exec(v->shared->writer, sql);
    close_vault(*v->shared);
  }
  // Gives an empty string when no context is active, so a comparison with a title fails plainly
  // instead of reading an empty optional.
  static std::string title_of_active(const AppState& state) {
    auto id = state.settings.active_context_id;
    if (!id) return "";
    return testing::query_text(state.vault.shared->writer, "SELECT title FROM contexts WHERE id = '" + *id + "'");
  }
};

// Starts on an empty tutorial folder and checks that seeding chose an active context, and that the
// choice is in the settings file as well as in memory.
TEST_F(TutorialSetup, AFreshTutorialIsSeededAndOpensInItsFirstContext) {
  auto outcome = start_tutorial();
  auto* ready = std::get_if<SetupReady>(&outcome);
  ASSERT_TRUE(ready) << (std::holds_alternative<FatalStop>(outcome) ? std::get<FatalStop>(outcome).message : "");
  EXPECT_TRUE(ready->state->tutorial);
  // Data is the tutorial's folder but base stays the user's, which is the case where the two
  // fields differ.
  EXPECT_EQ(ready->folders, (AppFolders{tutorial_ / "vault", tutorial_ / "config", tutorial_, data_}));
  EXPECT_EQ(title_of_active(*ready->state), "Build a desktop app");
  auto on_disk = read_device_settings(slurp(tutorial_settings()));
  ASSERT_TRUE(on_disk);
  EXPECT_EQ(on_disk->active_context_id, ready->state->settings.active_context_id);
  EXPECT_FALSE(fs::exists(data_ / "vault"));  // the user's vault is never opened
  EXPECT_EQ(ready->state->vault.shared->clock_override.load(), 0);
  close_vault(*ready->state->vault.shared);
}

// MOR_DATA_DIR is set here as well, so the name must come from the tutorial's folder rather than
// from that variable's.
TEST_F(TutorialSetup, TheTutorialKeepsItsKeysUnderItsOwnFolder) {
  auto outcome = start_tutorial();
  auto* ready = std::get_if<SetupReady>(&outcome);
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->key_store->service_name(), test_key_service_name(tutorial_));
  EXPECT_NE(ready->key_store->service_name(), test_key_service_name(data_));
  close_vault(*ready->state->vault.shared);
}

TEST_F(TutorialSetup, TheTutorialAnswersToTheUsersOwnShortcuts) {
  DeviceSettings user;
  user.device_id = "user-device";
  user.capture_shortcut = "Ctrl+Alt+K";
  // An empty shortcut is a choice too: it must arrive as empty and not be replaced by the default.
  user.switch_shortcut = "";
  // Written to the user's settings file, which the tutorial start reads but does not use as its
  // own.
  ASSERT_TRUE(write_device_settings(user, settings_file()));
  auto outcome = start_tutorial();
  auto* ready = std::get_if<SetupReady>(&outcome);
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->state->settings.capture_shortcut, "Ctrl+Alt+K");
  EXPECT_EQ(ready->state->settings.switch_shortcut, "");
  // The shortcuts are taken over and nothing more; the tutorial keeps its own device id.
  EXPECT_NE(ready->state->settings.device_id, "user-device");
  // Taken in memory only: the tutorial's own file keeps its defaults.
  EXPECT_EQ(read_device_settings(slurp(tutorial_settings()))->capture_shortcut, "Ctrl+Shift+Space");
  close_vault(*ready->state->vault.shared);
}

// The vault carries the tutorial's mark and a single leftover context, as if seeding had broken
// off. The start has to discard both it and the old settings, and then seed afresh.
TEST_F(TutorialSetup, AnInterruptedSeedIsResetAndSeededAgainOnNewSettings) {
  leave_tutorial_vault(
      "INSERT INTO app_meta(key, value) VALUES ('environment', 'tutorial');"
      "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('half', 'Half', 1, 1, 1)");
  DeviceSettings old;
  old.device_id = "old-device";
  old.capture_shortcut = "Ctrl+Shift+Space";
  ASSERT_TRUE(write_device_settings(old, tutorial_settings()));

  auto outcome = run({.tutorial_base = data_});
  auto* ready = std::get_if<SetupReady>(&outcome);
  ASSERT_TRUE(ready) << (std::holds_alternative<FatalStop>(outcome) ? std::get<FatalStop>(outcome).message : "");
  EXPECT_NE(ready->state->settings.device_id, "old-device");
  // Vault and settings must agree on the new id after the reset; a vault opened under the old one
  // would show here.
  EXPECT_EQ(ready->state->vault.shared->device_id, ready->state->settings.device_id);
  EXPECT_EQ(testing::query_int(ready->state->vault.shared->writer, "SELECT count(*) FROM contexts WHERE id = 'half'"), 0);
  EXPECT_EQ(title_of_active(*ready->state), "Build a desktop app");
  // The folder's marker file has to be there after the reset, not just the new vault.
  EXPECT_TRUE(fs::exists(tutorial_ / ".moraine-tutorial"));
  close_vault(*ready->state->vault.shared);
}

// The same leftover vault without the mark counts as the user's own work, so the start must stop
// instead of resetting it.
TEST_F(TutorialSetup, TheUsersOwnWorkInTheTutorialsFolderIsNeverWrittenTo) {
  leave_tutorial_vault(
      "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('mine', 'Mine', 1, 1, 1)");
  auto outcome = run({.tutorial_base = data_});
  auto* stop = std::get_if<FatalStop>(&outcome);
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->message,
            "invalid input: this database holds your own work; it is not the tutorial's and nothing was written to it");
  EXPECT_EQ(stop->folder, path_display_text(tutorial_ / "vault"));
  EXPECT_FALSE(states_->app_state());
  // Opened again after the stop to read what is really on disk.
  auto v = open_vault(tutorial_ / "vault", "dev-after");
  ASSERT_TRUE(v);
  // The tutorial's mark must not have been added before the refusal.
  EXPECT_EQ(testing::query_int(v->shared->writer, "SELECT count(*) FROM app_meta WHERE key = 'environment'"), 0);
  close_vault(*v->shared);
}

// With MOR_DATA_DIR erased, a base other than the per-user data folder is refused, and the refused
// folder is not created.
TEST_F(TutorialSetup, WithoutADataFolderTheBaseMustBeThePerUserFolder) {
  vars_.erase("MOR_DATA_DIR");
  const fs::path elsewhere = dir_ / "elsewhere";
  auto outcome = run({.tutorial_base = elsewhere});
  auto* stop = std::get_if<FatalStop>(&outcome);
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->message, "The tutorial's folder could not be placed safely.");
  EXPECT_EQ(stop->folder, path_display_text(elsewhere));
  EXPECT_FALSE(fs::exists(elsewhere));
}

TEST_F(Setup, CommitsReachTheGivenSinkOnceSetupIsDone) {
  // Declared before the outcome, so it outlives the vault whose sink refers to it.
  std::vector<ChangeBatch> seen;
  auto outcome = run({}, [&seen](const ChangeBatch& b) { seen.push_back(b); });
  auto* ready = std::get_if<SetupReady>(&outcome);
  ASSERT_TRUE(ready);
  auto wrote = write_tx(ready->state->vault, [](WriteTx& tx) -> Status {
    MOR_TRY(tx.conn.exec("INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) "
                         "VALUES ('c1', 'T', 1, 1, 1)"));
    // Recorded in the same transaction as the insert, so the row and its change are committed
    // together.
    return record_change(tx, "context", "c1", "put", 1);
  });
  ASSERT_TRUE(wrote) << wrote.error().display();
  // Exactly one batch: on a fresh vault there are no conversions to mark, so start-up itself
  // reports nothing.
  ASSERT_EQ(seen.size(), 1u);
  ASSERT_EQ(seen[0].events.size(), 1u);
  EXPECT_EQ(seen[0].events[0].id, "c1");
  close_vault(*ready->state->vault.shared);
}

TEST_F(Setup, TheWorkTimerStartsOnTheOpenVaultBeforeAnyCommandCanReachIt) {
  std::vector<std::string> seen;
  // Notes what is true at the moment of the call; checked after run, the state would already be
  // registered.
  auto outcome = run({}, {}, [&](const Vault& vault) {
    seen.push_back(vault.vault_folder.string() + (states_->app_state() ? " registered" : " not registered") +
                   (vault.shared->closing ? " closing" : " open"));
  });
  auto* ready = std::get_if<SetupReady>(&outcome);
  ASSERT_TRUE(ready);
  // A single entry also shows that the timer is started once.
  EXPECT_EQ(seen, std::vector<std::string>{(data_ / "vault").string() + " not registered open"});
  close_vault(*ready->state->vault.shared);
}

TEST_F(Setup, ConversionsLeftRunningAndTheirStreamingRequestsEndAsInterruptedBeforeAnyCommand) {
  // "left" was running with a request still streaming, while "waiting" is in review and must be
  // passed over. Both generations start at revision 1.
  make_vault(R"(
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c1', 'Shed', 1, 1, 1);
    INSERT INTO exploration_generations(id, context_id, method, scope, status, created_at, updated_at)
      VALUES ('left', 'c1', 'ai:flat@1', '{"v":2,"context_id":"c1","budget_chars":0,"output_tokens":0,"item_cap":0,)"
         R"("hierarchical":false,"items":[],"context_unit":{"lines":[]},"units":[],"maps":[],"contexts":[],)"
         R"("excluded_notebooks":[],"notebooks":[],"left_out":[],"thoughts":0,"answers":0,"notes":0,"references":0}',
         'running', 1, 1),
      ('waiting', 'c1', 'ai:flat@1', '{}', 'review', 1, 1);
    INSERT INTO synthesis_chunks(id, generation_id, stage, level, ordinal, input_hash, members, status, created_at,
      updated_at) VALUES ('sent', 'left', 'write', 0, 0, 'h', '[]', 'streaming', 1, 1);
  )");
  std::vector<ChangeBatch> seen;
  auto outcome = run({}, [&seen](const ChangeBatch& b) { seen.push_back(b); });
  auto* ready = std::get_if<SetupReady>(&outcome);
  ASSERT_TRUE(ready);
  sql::Connection& db = ready->state->vault.shared->writer;
  // "left" moves to stopped with revision 2. "waiting" keeps its status, an empty stop reason and
  // revision 1, so it was not written to.
  EXPECT_EQ(testing::query_text(db, "SELECT group_concat(id || ':' || status || ':' || stop_reason || ':' || rev, ' ') "
                                    "FROM (SELECT * FROM exploration_generations ORDER BY id)"),
            "left:stopped:interrupted:2 waiting:review::1");
  EXPECT_EQ(testing::query_text(db, "SELECT status || ':' || stop_reason FROM synthesis_chunks"), "stopped:interrupted");
  // The sink was set before the marking ran, so the change arrives, and in one batch because the
  // marking is one transaction.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].events.at(0).id, "left");
  close_vault(*ready->state->vault.shared);
}

}  // namespace
}  // namespace mor::app
