// moraine-host: the program's commands without windows, for tests. It runs
// the same setup as `moraine` with MOR_DATA_DIR set to the given folder, then
// answers JSON-line calls on standard input (see host_request.h) until the
// input ends, finishes the calls under way, stops the Knowledge index thread,
// closes the vault and exits 0.
// Exit codes: 1 when setup stops or fails (the reason on standard error),
// 2 for a bad command line. The desktop's facilities are the host's own
// stand-ins (host_shell_services.h).
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <iostream>
#include <span>
#include <stop_token>
#include <thread>

#include "ai/gateway/gateway_runs.h"
#include "app/commands/conversion_event.h"
#include "app/commands/dispatcher.h"
#include "app/commands/shortcut_registration.h"
#include "app/host/host_args.h"
#include "app/host/host_loop.h"
#include "app/host/host_shell_services.h"
#include "app/platform/instance_lock.h"
#include "app/local_api/start_local_api.h"
#include "app/setup/ai_base_override.h"
#include "app/setup/setup_core.h"
#include "app/setup/work_timer_lifecycle.h"
#include "core/vault/read_indexes.h"
#include "knowledge/run_knowledge_index.h"

namespace mor::app {
namespace {

constexpr int kWorkerThreads = 4;
constexpr int kMcpHandlerThreads = 4;

// For tests of the pages' start-up only: MOR_HOST_STATE_DELAY_MS makes the host answer, for
// that many milliseconds after setup, as the desktop program does before its state is
// registered. Gives the delay (0 when unset), or nothing for a value that is not a number.
std::optional<int> state_delay_ms() {
  auto text = process_env("MOR_HOST_STATE_DELAY_MS");
  if (!text || text->empty()) return 0;
  int ms = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), ms);
  if (ec != std::errc() || end != text->data() + text->size() || ms < 0) return std::nullopt;
  return ms;
}

int run_host(const std::filesystem::path& given_dir) {
  const std::filesystem::path data_dir = resolve_data_folder(given_dir);
  auto out = std::make_shared<HostOutput>(std::cout);
  auto states = std::make_shared<ManagedStates>();
  EnvLookup env = [dir = data_dir.string()](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "MOR_DATA_DIR") return dir;
    return process_env(name);
  };
  // A refused stand-in address leaves the folder as it was, the lock's folder too.
  if (auto ai_base = ai_base_override(true, env); !ai_base) {
    std::cerr << "error while building Moraine: " << ai_base.error() << std::endl;
    return 1;
  }
  // One program per data folder, as `moraine` keeps it: two writers would each announce only their own changes.
  auto lock = InstanceLock::acquire(runtime_folder(data_dir / "run"), data_dir.string());
  if (!lock || !lock->held()) {
    std::cerr << "[moraine-host] refused: the data folder " << data_dir.string()
              << (lock ? " is in use by a running Moraine" : " cannot be locked: " + lock.error()) << std::endl;
    return 1;
  }
  // The MCP requests' checks and tool calls, off the workers that carry their sockets.
  asio::thread_pool mcp_handlers(kMcpHandlerThreads);
  // The conversion runs share the page commands' workers, as in `moraine`.
  asio::thread_pool workers(kWorkerThreads);
  // Made before the gateway, which sends the conversions' reports through it.
  auto shell = make_host_shell_services(data_dir, std::cerr, [out](std::string_view line) { out->write_line(line); });
  if (!shell) {
    std::cerr << "error while building Moraine: " << shell.error() << std::endl;
    return 1;
  }
  SetupOutcome outcome = run_setup_core({{}, env, changed_event_sink(out), states, start_work_timer,
                                         workers.get_executor(), conversion_progress_to(*shell)});
  if (auto* stop = std::get_if<FatalStop>(&outcome)) {
    std::cerr << fatal_error_line(*stop) << "\nYour data folder:\n" << stop->folder << std::endl;
    return 1;
  }
  if (auto* failure = std::get_if<SetupFailure>(&outcome)) {
    std::cerr << "error while building Moraine: " << failure->text << std::endl;
    return 1;
  }
  auto& ready = std::get<SetupReady>(outcome);
  auto mcp_listener = start_local_api(ready.state->vault, *ready.local_api, workers.get_executor(),
                                      mcp_handlers.get_executor());
  auto delay = state_delay_ms();
  if (!delay) {
    std::cerr << "MOR_HOST_STATE_DELAY_MS must be a number of milliseconds" << std::endl;
    return 2;
  }
  // As the program does once its shell is up.
  register_startup_shortcuts(*ready.state, (*shell)->shortcuts());
  states->manage_shell(*shell);
  auto served = states;
  std::jthread registering;
  if (*delay > 0) {
    served = std::make_shared<ManagedStates>();
    served->manage_shell(*shell);
    served->manage_knowledge(states->knowledge());
    served->manage_gateway(states->gateway());
    served->manage_local_api(states->local_api());
    registering = std::jthread([served, state = ready.state, ms = *delay](std::stop_token stop) {
      // Ends early when the input ends first.
      std::mutex mutex;
      std::condition_variable_any never;
      std::unique_lock lock(mutex);
      never.wait_for(lock, stop, std::chrono::milliseconds(ms), [] { return false; });
      if (!stop.stop_requested()) served->manage(state);
    });
  }

  // The host has no first frame to wait for: a big vault's read indexes are made at once, beside the calls.
  asio::post(workers, [state = ready.state] {
    if (auto built = build_read_indexes(*state->vault.shared); !built)
      std::cerr << "[moraine-host] could not make the read indexes: " << built.error().display() << std::endl;
  });
  Dispatcher dispatcher(std::make_shared<const CommandTable>(build_command_table()), workers);
  serve_calls(std::cin, out, dispatcher, served);
  // The end of input is the host's quit: the socket and running conversions
  // are asked to stop first, so that the workers can finish.
  stop_pipe_listener(mcp_listener);
  ai::close_gateway(*ready.gateway);
  workers.join();
  // The index thread ends before the vault closes.
  if (auto knowledge = states->knowledge()) stop_knowledge_index(*knowledge);
  pause_work_timer_for_quit(ready.state->vault);
  close_vault(*ready.state->vault.shared);
  return 0;
}

}  // namespace
}  // namespace mor::app

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // Standard input and error would otherwise flush standard output outside its
  // lock, from whichever thread reads or logs: replies came out twice or glued.
  std::cin.tie(nullptr);
  std::cerr.tie(nullptr);
  auto data_dir = mor::app::parse_host_args(std::span<const char* const>(argv + 1, argv + argc));
  if (!data_dir) {
    std::cerr << data_dir.error() << std::endl;
    return 2;
  }
  return mor::app::run_host(*data_dir);
}
