/*
 * Prepares a vault on disk, runs a host process on it and talks to that process in JSON lines. A
 * test calls start first, because host_ is null until then. The vault is filled and closed before
 * the host is launched on the same data directory. After that ok and refused go through send and
 * check which kind of reply came back, while raw takes a line the test wrote itself.
 */
#include "app/host/conversion_host_fixture.h"

#include <cstdlib>

#include "core/services/contexts/context_operations.h"
#include "core/services/thoughts/thought_operations.h"

namespace mor::testing {

namespace {

std::string env_or_empty(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable gives null, which must not reach std::string's constructor.
  return value ? value : "";
}

}  // namespace

Json refusal(std::string code, std::string message) { return {{"code", std::move(code)}, {"message", std::move(message)}}; }
Json invalid(const std::string& message) { return refusal("invalid", "invalid input: " + message); }

std::string make_context(Vault& vault, const std::string& title) {
  auto made = create_context(vault, NewContext{.title = title});
  EXPECT_TRUE(made) << made.error().display();
  // A failure is recorded but does not stop the fill; the caller gets an empty id.
  return made ? made->id : std::string();
}

std::string add_thought(Vault& vault, const std::string& context_id, const std::string& body) {
  auto added = add_entry(vault, NewEntry{.context_id = context_id, .kind = EntryKind::Thought, .body = body});
  EXPECT_TRUE(added) << added.error().display();
  return added ? added->id : std::string();
}

void ConversionHostTest::start(const std::function<void(Vault&)>& fill) {
  auto v = open_vault(data_ / "vault", "dev");
  ASSERT_TRUE(v) << v.error().display();
  fill(*v);
  close_vault(*v->shared);
  // HOME lies in the temporary directory and the provider address is the fake's; the session bus
  // and runtime directory are handed on from the test's own environment.
  host_ = std::make_unique<HostSession>(
      std::vector<std::string>{"--data-dir", data_.string()},
      std::vector<std::string>{"HOME=" + (dir_ / "home").string(), "MOR_AI_BASE_URL=" + fake_.base(),
                               "DBUS_SESSION_BUS_ADDRESS=" + env_or_empty("DBUS_SESSION_BUS_ADDRESS"),
                               "XDG_RUNTIME_DIR=" + env_or_empty("XDG_RUNTIME_DIR")});
  ASSERT_TRUE(host_->started());
}

void ConversionHostTest::TearDown() {
  // The host must also end with status 0. A test that never launched one has nothing to check.
  if (host_) EXPECT_EQ(host_->finish(), 0) << host_->errors();
}

Json ConversionHostTest::send(const std::string& cmd, const Json& args, const std::string& window) {
  const int id = next_id_++;
  return host_->call_line(Json{{"id", id}, {"cmd", cmd}, {"args", args}, {"window", window}}.dump(), id);
}

Json ConversionHostTest::ok(const std::string& cmd, const Json& args) {
  Json reply = send(cmd, args);
  EXPECT_TRUE(reply.contains("ok")) << cmd << ": " << reply.dump().substr(0, 600) << host_->errors();
  // A refusal has already failed the test here; the caller then gets null.
  return reply.value("ok", Json());
}

Json ConversionHostTest::refused(const std::string& cmd, const Json& args, const std::string& window) {
  Json reply = send(cmd, args, window);
  EXPECT_TRUE(reply.contains("error")) << cmd << ": " << reply.dump().substr(0, 600);
  return reply.value("error", Json());
}

Json ConversionHostTest::raw(const std::string& line) {
  const int id = next_id_++;
  std::string text = line;
  // The id goes in right after the opening brace with a comma behind it, so the line must start
  // with '{' and hold at least one member: {"cmd":"x"} becomes {"id":1000,"cmd":"x"}. Working on
  // text keeps repeated keys, which a Json object would merge.
  text.insert(1, "\"id\":" + std::to_string(id) + ",");
  return host_->call_line(text, id);
}

int64_t ConversionHostTest::change_seq() { return ok("change_seq", Json::object()).get<int64_t>(); }

std::string ConversionHostTest::lm_connection(const std::string& model, int context_tokens) {
  Json view = ok("ai_connection_save", {{"input",
                                         {{"kind", "lm_studio"},
                                          {"name", "Workbench"},
                                          {"address", fake_.base() + "/v1"},
                                          {"model", model},
                                          {"context_tokens", context_tokens}}}});
  // Relies on the reply listing the connection just saved last.
  return view["connections"].back().value("id", "");
}

void ConversionHostTest::allow(const std::string& context_id, const std::string& connection_id) {
  ok("ai_set_enabled", {{"context_id", context_id}, {"enabled", true}});
  ok("ai_destination_allow", {{"context_id", context_id}, {"connection_id", connection_id}, {"confirm_local_network", false}});
}

}  // namespace mor::testing
