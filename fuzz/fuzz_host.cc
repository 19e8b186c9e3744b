/*
 * Sets up one application host in a fresh data folder and runs commands on it for the fuzzers.
 * make_host does the setup, fuzz_host keeps its result for the whole process, run_call turns a
 * call into a reply line, and require_one_json_line checks such a line. A failed setup or a bad
 * reply aborts, which a fuzzer reports as a crash.
 */
#include "fuzz/fuzz_host.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "app/commands/dispatcher.h"
#include "app/host/host_output.h"
#include "app/host/host_shell_services.h"
#include "app/setup/setup_core.h"
#include "app/state/app_state.h"

namespace mor::fuzz {

namespace {

[[noreturn]] void give_up(const std::string& why) {
  std::fprintf(stderr, "fuzz setup failed: %s\n", why.c_str());
  std::abort();
}

std::filesystem::path fresh_folder() {
  const char* base = std::getenv("MOR_FUZZ_TMP");
  std::string pattern = (base && *base ? std::string(base) : std::filesystem::temp_directory_path().string()) +
                        "/mor-fuzz-XXXXXX";
  // mkdtemp writes the chosen name over the X's in place, so `pattern` is the real folder path
  // afterwards.
  if (!mkdtemp(pattern.data())) give_up("no temporary folder");
  return pattern;
}

// Writes nothing: the host's standard error lines and event lines are not what is fuzzed.
std::ostream& nowhere() {
  static std::ostream sink(nullptr);
  return sink;
}

FuzzHost make_host(bool read_only) {
  const std::filesystem::path data = fresh_folder();
  auto states = std::make_shared<app::ManagedStates>();
  // Only the data folder is overridden, so a MOR_DATA_DIR set for the process is ignored here;
  // `dir` is the lookup's own copy.
  app::EnvLookup env = [dir = data.string()](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "MOR_DATA_DIR") return dir;
    return app::process_env(name);
  };
  auto out = std::make_shared<app::HostOutput>(nowhere());
  app::SetupOutcome outcome = app::run_setup_core({{}, env, app::changed_event_sink(out), states});
  if (auto* stop = std::get_if<app::FatalStop>(&outcome)) give_up(app::fatal_error_line(*stop));
  if (auto* failure = std::get_if<app::SetupFailure>(&outcome)) give_up(failure->text);
  auto* ready = std::get_if<app::SetupReady>(&outcome);
  auto shell = app::make_host_shell_services(data, nowhere());
  if (!shell) give_up(shell.error());
  states->manage_shell(*shell);
  // Closed for writing: every write is refused, so only decoding and reading run.
  if (read_only) close_vault(*ready->state->vault.shared);
  FuzzHost host{states, app::build_command_table(), {}};
  host.names = host.table.names();
  return host;
}

}  // namespace

FuzzHost& fuzz_host(bool read_only) {
  // Built on the first call, whose `read_only` decides for the whole process; a later call with
  // the other value gets the same host.
  static FuzzHost host = make_host(read_only);
  return host;
}

bool leaves_the_vault(std::string_view name) {
  return name == "backup_create" || name == "export_markdown" || name == "knowledge_model_download" ||
         name == "tutorial_enter" || name == "tutorial_exit" || name == "tutorial_reset" || name == "vault_reveal";
}

std::string run_call(FuzzHost& host, app::HostCall call) {
  const app::CommandBody* body = host.table.find(call.name);
  if (!body) return app::error_line(call.id, app::command_not_found_text(call.name));
  // The name, arguments and window are moved out, but `call.id` stays for the reply; the body was
  // looked up before the name went.
  app::CommandCall command{std::move(call.name), std::move(call.args), std::move(call.window), host.states, {}};
  return app::reply_line(call.id, app::run_command(*body, command));
}

void require_one_json_line(std::string_view line) {
  // JSON allows line feeds between tokens, so parsing alone would accept a reply of several lines.
  if (line.find('\n') != std::string_view::npos || !Json::accept(line)) {
    std::fprintf(stderr, "not one line of JSON: %.*s\n", static_cast<int>(line.size()), line.data());
    std::abort();
  }
}

}  // namespace mor::fuzz
