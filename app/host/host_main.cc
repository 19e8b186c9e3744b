// moraine-host: the program's commands without windows, for tests. It runs
// the same setup as `moraine` with MOR_DATA_DIR set to the given folder, then
// answers JSON-line calls on standard input (see host_request.h) until the
// input ends, finishes the calls under way, closes the vault and exits 0.
// Exit codes: 1 when setup stops or fails (the reason on standard error),
// 2 for a bad command line.
#include <asio/thread_pool.hpp>

#include <cstdio>
#include <iostream>
#include <span>

#include "app/commands/dispatcher.h"
#include "app/host/host_args.h"
#include "app/host/host_loop.h"
#include "app/setup/setup_core.h"

namespace mor::app {
namespace {

constexpr int kWorkerThreads = 4;

int run_host(const std::filesystem::path& data_dir) {
  auto out = std::make_shared<HostOutput>(std::cout);
  auto states = std::make_shared<ManagedStates>();
  EnvLookup env = [dir = data_dir.string()](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "MOR_DATA_DIR") return dir;
    return process_env(name);
  };
  SetupOutcome outcome = run_setup_core({{}, env, changed_event_sink(out), states});
  if (auto* stop = std::get_if<FatalStop>(&outcome)) {
    std::cerr << fatal_error_line(*stop) << "\nYour data folder:\n" << stop->folder << std::endl;
    return 1;
  }
  if (auto* failure = std::get_if<SetupFailure>(&outcome)) {
    std::cerr << "error while building Moraine: " << failure->text << std::endl;
    return 1;
  }
  auto& ready = std::get<SetupReady>(outcome);

  asio::thread_pool workers(kWorkerThreads);
  Dispatcher dispatcher(std::make_shared<const CommandTable>(build_command_table()), workers);
  serve_calls(std::cin, out, dispatcher, states);
  workers.join();
  close_vault(*ready.state->vault.shared);
  return 0;
}

}  // namespace
}  // namespace mor::app

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  auto data_dir = mor::app::parse_host_args(std::span<const char* const>(argv + 1, argv + argc));
  if (!data_dir) {
    std::cerr << data_dir.error() << std::endl;
    return 2;
  }
  return mor::app::run_host(*data_dir);
}
