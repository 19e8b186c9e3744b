// The AI settings and the per-context switch through a real moraine-host,
// with its keys in a test keyring of its own (with_test_keyring.sh) and the
// providers' addresses on the fake provider: what each command refuses, in
// the program's words; the local-network confirmation; a settings file that
// cannot be written; the main-window rule; and a key that never leaks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "ai/testing/fake_provider.h"
#include "ai/testing/wire_fixture.h"
#include "app/host/host_process.h"
#include "app/host/host_replies.h"
#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"
#include "core/vault/vault.h"

namespace mor::app {
namespace {

namespace fs = std::filesystem;

Json refusal(std::string code, std::string message) { return {{"code", std::move(code)}, {"message", std::move(message)}}; }
Json invalid_connection(std::string message) { return refusal("ai_connection_invalid", std::move(message)); }

std::string env_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

class AiThroughTheHost : public ::testing::Test {
 protected:
  void SetUp() override {
    auto v = open_vault(data_ / "vault", "dev");
    ASSERT_TRUE(v) << v.error().display();
    mor::testing::must_exec(v->shared->writer, R"(
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c1', 'Garden plan', 1, 1, 1);
    )");
    close_vault(*v->shared);
    start_host();
  }
  void TearDown() override {
    if (host_) EXPECT_EQ(host_->finish(), 0) << host_->errors();
  }
  void start_host() {
    host_ = std::make_unique<mor::testing::HostSession>(
        std::vector<std::string>{"--data-dir", data_.string()},
        std::vector<std::string>{"HOME=" + (dir_ / "home").string(), "MOR_AI_BASE_URL=" + fake_.base(),
                                 "DBUS_SESSION_BUS_ADDRESS=" + bus_,
                                 "XDG_RUNTIME_DIR=" + env_or_empty("XDG_RUNTIME_DIR")});
    ASSERT_TRUE(host_->started());
  }

  Json call(const std::string& cmd, const Json& args) {
    Json reply = host_->call(cmd, args);
    replies_ += reply.dump() + "\n";
    return reply;
  }
  Json ok(const std::string& cmd, const Json& args) { return mor::testing::value_of(call(cmd, args), cmd, *host_); }
  Json error_of(const std::string& cmd, const Json& args) { return mor::testing::refusal_of(call(cmd, args), cmd); }
  // Adds a connection and gives its id.
  std::string add(const Json& input) {
    Json view = ok("ai_connection_save", {{"input", input}});
    return view["connections"].back().value("id", "");
  }
  Json connection(const std::string& id) {
    const Json view = ok("ai_settings_get", Json::object());
    for (const Json& c : view["connections"]) {
      if (c["id"] == id) return c;
    }
    return nullptr;
  }
  fs::path settings_file() { return data_ / "config" / "device.json"; }

  mor::testing::TempDir dir_;
  fs::path data_ = dir_ / "data";
  ai::testing::FakeProvider fake_;
  std::unique_ptr<mor::testing::HostSession> host_;
  std::string replies_;
  std::string bus_ = env_or_empty("DBUS_SESSION_BUS_ADDRESS");
};

TEST_F(AiThroughTheHost, ConnectionInputIsCheckedInTheProgramsWords) {
  const std::string lm = add({{"kind", "lm_studio"}, {"name", "LM Studio"}, {"address", "http://localhost:1234/v1"}});
  const std::string name100(100, 'n'), model200(200, 'm');
  struct Row {
    Json input;
    Json error;  // null: accepted
  };
  auto edit = [&](Json fields) {
    Json input = {{"id", lm}, {"name", "LM Studio"}, {"address", "http://localhost:1234/v1"}};
    input.update(fields);
    return input;
  };
  const std::vector<Row> rows = {
      {edit({{"name", name100}}), nullptr},
      {edit({{"name", name100 + "n"}}), invalid_connection("a connection's name is 1 to 100 characters, on one line")},
      {edit({{"name", "two\nlines"}}), invalid_connection("a connection's name is 1 to 100 characters, on one line")},
      {edit({{"name", "   "}}), invalid_connection("a connection's name is 1 to 100 characters, on one line")},
      {edit({{"model", model200}}), nullptr},
      {edit({{"model", model200 + "m"}}), invalid_connection("a model id has no spaces")},
      {edit({{"model", "qwen 9b"}}), invalid_connection("a model id has no spaces")},
      {edit({{"model", "qwen\t9b"}}), invalid_connection("a model id has no spaces")},
      {edit({{"model", "qwen\u00a09b"}}), invalid_connection("a model id has no spaces")},
      {edit({{"context_tokens", 255}}), invalid_connection("a model's size is from 256 to 100000000 tokens")},
      {edit({{"context_tokens", 256}}), nullptr},
      {edit({{"context_tokens", 100000000}}), nullptr},
      {edit({{"context_tokens", 100000001}}), invalid_connection("a model's size is from 256 to 100000000 tokens")},
      {edit({{"max_output", 255}}), invalid_connection("a model's size is from 256 to 100000000 tokens")},
      {edit({{"context_tokens", nullptr}, {"max_output", nullptr}}), nullptr},
      {edit({{"kind", "lm_studio"}}), nullptr},
      {edit({{"kind", "openai"}}), invalid_connection("a connection's provider cannot be changed: add another connection")},
      {edit({{"id", "c-none"}}), refusal("ai_connection_unknown", "that connection is not set up on this computer")},
      {edit({{"address", "ftp://localhost/v1"}}),
       refusal("invalid", "invalid input: an address starts with https:// or http://")},
      {{{"kind", "someone_else"}, {"name", "X"}}, invalid_connection("this version cannot send to that provider")},
  };
  for (const Row& row : rows) {
    Json reply = call("ai_connection_save", {{"input", row.input}});
    if (row.error.is_null())
      EXPECT_TRUE(reply.contains("ok")) << row.input.dump() << " " << reply.dump();
    else
      EXPECT_EQ(reply.value("error", Json()), row.error) << row.input.dump();
  }
  // An edit replaces the name, model and sizes whole; a refused one leaves the last accepted.
  ok("ai_connection_save", {{"input", edit({{"model", model200}, {"context_tokens", 100000000}, {"max_output", 256}})}});
  EXPECT_EQ(call("ai_connection_save", {{"input", edit({{"model", "two words"}})}})["error"]["code"], "ai_connection_invalid");
  Json stored = connection(lm);
  EXPECT_EQ(stored["name"], "LM Studio");
  EXPECT_EQ(stored["model"], model200);
  EXPECT_EQ(stored["context_tokens"], 100000000);
  EXPECT_EQ(stored["max_output"], 256);
  EXPECT_EQ(stored["kind"], "lm_studio");
  EXPECT_EQ(ok("ai_settings_get", Json::object())["connections"].size(), 1u);

  // A trimmed name; an Anthropic connection keeps no address.
  const std::string work = add({{"kind", "anthropic"}, {"name", "  Work  "}, {"address", "https://elsewhere.test"}});
  Json anthropic = connection(work);
  EXPECT_EQ(anthropic["name"], "Work");
  EXPECT_EQ(anthropic["address"], "");
  EXPECT_EQ(anthropic["endpoint"], fake_.base());
  EXPECT_EQ(anthropic["key"], nullptr);
  EXPECT_EQ(anthropic["key_error"], nullptr);
}

TEST_F(AiThroughTheHost, TwentyConnectionsAreTheMostAndLimitsHaveBounds) {
  std::string last;
  for (int i = 0; i < 20; ++i) last = add({{"kind", "openai_compatible"}, {"name", "Server " + std::to_string(i)}});
  EXPECT_EQ(error_of("ai_connection_save", {{"input", {{"kind", "openai_compatible"}, {"name", "One more"}}}}),
            invalid_connection("at most 20 connections"));
  Json edited = ok("ai_connection_save", {{"input", {{"id", last}, {"name", "Renamed"}}}});
  EXPECT_EQ(edited["connections"].size(), 20u);
  EXPECT_EQ(edited["connections"][19]["name"], "Renamed");
  EXPECT_EQ(edited["connections"][19]["problem"],
            "enter the server's address for the connection \u201cRenamed\u201d in Settings");
  EXPECT_EQ(edited["connections"][19]["reach"], nullptr);
  EXPECT_EQ(edited["connections"][19]["endpoint"], "");

  struct Row {
    int64_t input_cap, output_cap;
    Json error;
  };
  const std::vector<Row> rows = {
      {999, 16000, invalid_connection("the most sent in a request is from 1000 to 1000000 tokens")},
      {1000001, 16000, invalid_connection("the most sent in a request is from 1000 to 1000000 tokens")},
      {24000, 255, invalid_connection("the longest reply is from 256 to 200000 tokens")},
      {24000, 200001, invalid_connection("the longest reply is from 256 to 200000 tokens")},
      {1000, 256, nullptr},
      {1000000, 200000, nullptr},
  };
  for (const Row& row : rows) {
    Json reply = call("ai_limits_set", {{"input_cap", row.input_cap}, {"output_cap", row.output_cap}});
    if (row.error.is_null()) {
      EXPECT_EQ(reply["ok"]["input_cap"], row.input_cap);
      EXPECT_EQ(reply["ok"]["output_cap"], row.output_cap);
    } else {
      EXPECT_EQ(reply.value("error", Json()), row.error) << row.input_cap << " " << row.output_cap;
    }
  }
  // What was saved is what the next start reads.
  EXPECT_EQ(host_->finish(), 0) << host_->errors();
  start_host();
  Json view = ok("ai_settings_get", Json::object());
  EXPECT_EQ(view["input_cap"], 1000000);
  EXPECT_EQ(view["output_cap"], 200000);
  EXPECT_EQ(view["connections"].size(), 20u);
  ASSERT_EQ(view["providers"].size(), 4u);
  EXPECT_EQ(view["providers"][0],
            Json({{"kind", "anthropic"}, {"name", "Anthropic"}, {"address", fake_.base()}, {"editable_address", false},
                  {"needs_key", true}, {"assumed_context", 4096}}));
  EXPECT_EQ(view["providers"][2]["address"], "http://localhost:1234/v1");
}

TEST_F(AiThroughTheHost, PlainHttpToTheLocalNetworkIsConfirmedKeptAndClearedByHttps) {
  const std::string id = add({{"kind", "openai_compatible"}, {"name", "Den box"}});
  auto save = [&](const std::string& address, bool confirm) {
    return call("ai_connection_save", {{"input", {{"id", id}, {"name", "Den box"}, {"address", address},
                                                  {"confirm_unencrypted_network", confirm}}}});
  };
  Json asked = save("http://192.168.1.20:1234/v1", false);
  EXPECT_EQ(asked["error"]["code"], "ai_connection_needs_confirmation");
  EXPECT_EQ(asked["error"]["message"],
            "http://192.168.1.20:1234 is another device on your network and the connection is not encrypted: your "
            "notes, and any key, could be read on the way. Confirm that to use it.");
  EXPECT_EQ(connection(id)["address"], "");

  Json confirmed = save("http://192.168.1.20:1234/v1", true)["ok"]["connections"][0];
  EXPECT_EQ(confirmed["address"], "http://192.168.1.20:1234/v1");
  EXPECT_EQ(confirmed["confirmed_address"], "http://192.168.1.20:1234/v1");
  EXPECT_EQ(confirmed["reach"], "local_network");
  EXPECT_EQ(confirmed["problem"], nullptr);

  Json kept = save(" http://192.168.1.20:1234/v1 ", false)["ok"]["connections"][0];
  EXPECT_EQ(kept["confirmed_address"], "http://192.168.1.20:1234/v1");

  EXPECT_EQ(save("http://192.168.1.21:1234/v1", false)["error"]["code"], "ai_connection_needs_confirmation");

  Json https = save("https://192.168.1.20/v1", false)["ok"]["connections"][0];
  EXPECT_EQ(https["address"], "https://192.168.1.20/v1");
  EXPECT_EQ(https["confirmed_address"], "");
  EXPECT_EQ(https["reach"], "local_network");

  const std::string lm = add({{"kind", "lm_studio"}, {"name", "LM Studio"}, {"address", "http://localhost:1234/v1"}});
  Json local = connection(lm);
  EXPECT_EQ(local["confirmed_address"], "");
  EXPECT_EQ(local["reach"], "this_computer");
  EXPECT_EQ(local["endpoint"], "http://localhost:1234");
}

TEST_F(AiThroughTheHost, ASettingsFileThatCannotBeWrittenLeavesTheOldState) {
  const std::string id = add({{"kind", "lm_studio"}, {"name", "LM Studio"}, {"address", "http://localhost:1234/v1"}});
  ok("ai_limits_set", {{"input_cap", 30000}, {"output_cap", 9000}});
  std::ifstream before_file(settings_file());
  const std::string before((std::istreambuf_iterator<char>(before_file)), {});
  ASSERT_FALSE(before.empty());
  const Json before_view = ok("ai_settings_get", Json::object());

  fs::create_directories(data_ / "config" / "device.json.tmp" / "blocker");
  struct Row {
    std::string cmd;
    Json args;
  };
  const std::vector<Row> rows = {
      {"ai_connection_save", {{"input", {{"kind", "anthropic"}, {"name", "Work"}}}}},
      {"ai_connection_save", {{"input", {{"id", id}, {"name", "Renamed"}, {"address", "http://localhost:1234/v1"}}}}},
      {"ai_limits_set", {{"input_cap", 40000}, {"output_cap", 8000}}},
      {"ai_connection_delete", {{"id", id}}},
  };
  for (const Row& row : rows) {
    Json failed = error_of(row.cmd, row.args);
    EXPECT_EQ(failed["code"], "shell") << row.cmd;
    EXPECT_TRUE(failed.value("message", "").starts_with("the settings could not be saved: ")) << failed.dump();
    EXPECT_EQ(ok("ai_settings_get", Json::object()), before_view) << row.cmd;
  }
  std::ifstream after_file(settings_file());
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after_file)), {}), before);

  fs::remove_all(data_ / "config" / "device.json.tmp");
  EXPECT_EQ(ok("ai_connection_delete", {{"id", id}})["connections"].size(), 0u);
}

TEST_F(AiThroughTheHost, WhereNoCredentialStoreAnswersEveryConnectionShowsTheKeyError) {
  add({{"kind", "lm_studio"}, {"name", "Bench"}});
  add({{"kind", "openai"}, {"name", "Cloud"}, {"model", "scribe-large"}});
  ASSERT_EQ(host_->finish(), 0) << host_->errors();
  // A bus address nobody listens on: no credential store can answer there.
  bus_ = "unix:path=" + (dir_ / "no-bus").string();
  start_host();
  const Json view = ok("ai_settings_get", Json::object());
  ASSERT_EQ(view["connections"].size(), 2u);
  for (const Json& c : view["connections"]) {
    EXPECT_EQ(c["key"], nullptr) << c.dump();
    EXPECT_EQ(c["key_error"], "this system's credential store could not be opened") << c.dump();
  }
}

TEST_F(AiThroughTheHost, EveryAiCommandRefusesTheCaptureWindow) {
  const std::vector<std::string> commands = {"ai_settings_get", "ai_connection_save", "ai_connection_delete",
                                             "ai_key_set",      "ai_key_remove",      "ai_limits_set",
                                             "ai_models",       "ai_setting",         "ai_set_enabled",
                                             "ai_destination_allow", "ai_destination_revoke"};
  int id = 1000;
  for (const std::string& cmd : commands) {
    Json line = {{"id", ++id}, {"cmd", cmd}, {"window", "capture"}, {"args", Json::object()}};
    Json reply = host_->call_line(line.dump(), id);
    EXPECT_EQ(reply.value("error", Json()), refusal("ai_not_here", "AI can only be used from the main window")) << cmd;
  }
  EXPECT_EQ(ok("ai_settings_get", Json::object())["connections"].size(), 0u);
}

TEST_F(AiThroughTheHost, AKeyEchoedByTheProviderNeverLeavesTheKeyring) {
  const std::string canary = "sk-ant-canary-Q7c1x9Vb3Lw2";
  const std::string id = add({{"kind", "anthropic"}, {"name", "Work"}});
  Json saved = ok("ai_key_set", {{"connection_id", id}, {"key", canary}, {"confirm_unencrypted_network", false}});
  EXPECT_EQ(saved["connections"][0]["key"], Json({{"endpoint", fake_.base()}, {"unencrypted_network", false}}));
  fake_.script("/v1/models?limit=100",
               Json::array({ai::testing::json_reply(
                   401, R"({"type":"error","error":{"type":"authentication_error","message":"bad key )" + canary +
                            R"( for you"}})")}));
  Json refused = error_of("ai_models", {{"connection_id", id}});
  EXPECT_EQ(refused, refusal("auth", "Anthropic answered 401: bad key [key] for you"));
  Json sent = fake_.requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(ai::testing::recorded_header(sent[0], "x-api-key"), canary);

  // Removing the key empties the view's key; listing then has none to send.
  EXPECT_EQ(ok("ai_key_remove", {{"connection_id", id}})["connections"][0]["key"], nullptr);
  EXPECT_EQ(ok("ai_key_remove", {{"connection_id", id}})["connections"][0]["key"], nullptr);
  EXPECT_EQ(error_of("ai_models", {{"connection_id", id}})["code"], "ai_key_missing");
  EXPECT_EQ(host_->finish(), 0);
  const std::string errors = host_->errors();
  host_.reset();

  EXPECT_EQ(replies_.find(canary), std::string::npos);
  EXPECT_EQ(errors.find(canary), std::string::npos);
  for (const auto& entry : fs::recursive_directory_iterator(data_)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(bytes.find(canary), std::string::npos) << entry.path();
  }
}

TEST_F(AiThroughTheHost, ModelsAreListedThroughTheHost) {
  const std::string lm = add({{"kind", "lm_studio"}, {"name", "LM Studio"}, {"address", fake_.base() + "/v1"}});
  fake_.script("/v1/models", Json::array({ai::testing::json_reply(200, R"({"data":[{"id":"zeta"},{"id":"alpha"}]})")}));
  fake_.script("/api/v1/models",
               Json::array({ai::testing::json_reply(
                   200, R"({"models":[{"key":"alpha","display_name":"Alpha","loaded_instances":[{"id":"alpha",)"
                        R"("config":{"context_length":8192}}]}]})")}));
  EXPECT_EQ(ok("ai_models", {{"connection_id", lm}}),
            Json::parse(R"([{"id":"alpha","name":"Alpha, loaded","context_tokens":8192,"max_output":null},)"
                        R"({"id":"zeta","name":"zeta","context_tokens":null,"max_output":null}])"));
  EXPECT_EQ(error_of("ai_models", {{"connection_id", "c-none"}}),
            refusal("ai_connection_unknown", "that connection is not set up on this computer"));
}

TEST_F(AiThroughTheHost, DestinationsAreAllowedOncePerDestinationAndWithdrawnOnce) {
  const std::string lm = add({{"kind", "lm_studio"}, {"name", "LM Studio"}, {"address", "http://localhost:1234/v1"}});
  const std::string den = add({{"kind", "openai_compatible"}, {"name", "Den box"}, {"address", "https://192.168.1.30/v1"}});
  auto allow = [&](const std::string& connection, bool confirm) {
    return call("ai_destination_allow", {{"context_id", "c1"}, {"connection_id", connection},
                                         {"confirm_local_network", confirm}});
  };
  EXPECT_EQ(allow(lm, false)["error"], refusal("ai_unavailable", "AI is not available: turn AI on for this context first"));
  EXPECT_EQ(ok("ai_set_enabled", {{"context_id", "c1"}, {"enabled", true}})["enabled"], true);

  Json first = allow(lm, false)["ok"];
  EXPECT_EQ(first["endpoint"], "http://localhost:1234");
  EXPECT_EQ(first["reach"], "this_computer");
  EXPECT_EQ(first["network_confirmed"], false);
  EXPECT_EQ(first["allowed_by"], Json({{"kind", "user"}, {"identity", ""}}));
  EXPECT_EQ(first["revoked_at"], nullptr);
  struct Row {
    std::string what;
    std::function<Json()> act;
    std::function<void(const Json&)> check;
  };
  std::string moved_grant;
  const std::vector<Row> rows = {
      {"allowed twice", [&] { return allow(lm, false); }, [&](const Json& r) { EXPECT_EQ(r["ok"], first); }},
      {"https on the local network without confirming", [&] { return allow(den, false); },
       [&](const Json& r) {
         EXPECT_EQ(r["error"], refusal("invalid", "invalid input: https://192.168.1.30 is another device on your "
                                                  "local network: confirm it to allow it"));
       }},
      {"https on the local network confirmed", [&] { return allow(den, true); },
       [&](const Json& r) {
         EXPECT_EQ(r["ok"]["network_confirmed"], true);
         EXPECT_EQ(r["ok"]["endpoint_reach"], "local_network");
       }},
      {"a changed address is a second grant",
       [&] {
         ok("ai_connection_save", {{"input", {{"id", lm}, {"name", "LM Studio"}, {"address", "http://127.0.0.1:4321/v1"}}}});
         return allow(lm, false);
       },
       [&](const Json& r) {
         moved_grant = r["ok"].value("id", "");
         EXPECT_NE(moved_grant, first["id"]);
         EXPECT_EQ(r["ok"]["endpoint"], "http://127.0.0.1:4321");
         EXPECT_EQ(ok("ai_setting", {{"context_id", "c1"}})["destinations"].size(), 3u);
       }},
      {"withdrawn once", [&] { return call("ai_destination_revoke", {{"grant_id", moved_grant}}); },
       [&](const Json& r) { EXPECT_EQ(r["ok"], nullptr); }},
      {"withdrawn twice", [&] { return call("ai_destination_revoke", {{"grant_id", moved_grant}}); },
       [&](const Json& r) {
         EXPECT_EQ(r["ok"], nullptr);
         EXPECT_EQ(ok("ai_setting", {{"context_id", "c1"}})["destinations"].size(), 2u);
       }},
      {"no such grant", [&] { return call("ai_destination_revoke", {{"grant_id", "g-none"}}); },
       [&](const Json& r) { EXPECT_EQ(r["error"], refusal("not_found", "not found: AI destination g-none")); }},
      {"an unknown connection", [&] { return allow("c-none", false); },
       [&](const Json& r) { EXPECT_EQ(r["error"]["code"], "ai_connection_unknown"); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.check(row.act());
  }
  Json off = ok("ai_set_enabled", {{"context_id", "c1"}, {"enabled", false}});
  EXPECT_EQ(off["enabled"], false);
  EXPECT_EQ(off["destinations"], Json::array());
  EXPECT_EQ(error_of("ai_setting", {{"context_id", "c-none"}}), refusal("not_found", "not found: context c-none"));
}

}  // namespace
}  // namespace mor::app
