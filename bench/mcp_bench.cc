// A tool call over the local socket: mor-mcp's pipe client → the socket server
// → the checks and answer_tool_call in the vault, against a bare echo of a
// line over the same socket kind in the same run; one client at a time and
// several at once (threads each making calls), with an in-memory key store.
// Then entry_add's latency while other threads flood the socket with signed
// and with unsigned requests, against its idle latency.
// Run: build/bin/mcp_bench --benchmark_format=json
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/local/stream_protocol.hpp>
#include <asio/read_until.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstring>
#include <thread>

#include "app/local_api/pipe_server.h"
#include "app/local_api/testing/pipe_fixture.h"
#include "app/local_api/testing/socket_client.h"
#include "bench/bench_vault.h"
#include "core/services/contexts/context_operations.h"
#include "core/services/thoughts/thought_operations.h"
#include "mcp-server/pipe_client.h"

namespace {

using namespace mor;
using namespace mor::app;
namespace fixture = mor::app::testing;
using asio::local::stream_protocol;

struct Rig {
  mor::testing::TempDir dir;
  fixture::PipeFixture pipes{dir.path()};
  asio::thread_pool io{4};
  asio::thread_pool blocking{4};
  std::filesystem::path socket = dir / "run" / "mcp-bench.sock";
  std::filesystem::path echo_socket = dir / "echo" / "echo.sock";
  mcp::RelayConfig config{true, socket.string(), std::string(fixture::kClient), std::string(fixture::kToken)};
  mcp::RelayConfig wrong{true, socket.string(), std::string(fixture::kClient), std::string(64, 'e')};

  Rig() {
    listen_pipe(io.get_executor(), blocking.get_executor(), socket, pipes.api, [](std::string_view) {});
    start_echo();
    if (!fixture::SocketClient::connect(socket)) throw std::runtime_error("the server did not come up");
  }

  // Answers each connection's line with itself, as cheaply as a socket allows.
  void start_echo() {
    std::filesystem::create_directories(echo_socket.parent_path());
    auto acceptor = std::make_shared<stream_protocol::acceptor>(io, stream_protocol::endpoint(echo_socket.string()));
    asio::co_spawn(
        io,
        [acceptor]() -> asio::awaitable<void> {
          for (;;) {
            auto socket = co_await acceptor->async_accept(asio::use_awaitable);
            asio::co_spawn(
                acceptor->get_executor(),
                [socket = std::move(socket)]() mutable -> asio::awaitable<void> {
                  std::string line;
                  co_await asio::async_read_until(socket, asio::dynamic_buffer(line), '\n', asio::use_awaitable);
                  co_await asio::async_write(socket, asio::buffer(line), asio::use_awaitable);
                },
                asio::detached);
          }
        },
        asio::detached);
  }

  void echo_once(const std::string& line) {
    auto client = fixture::SocketClient::connect(echo_socket);
    client->send(line);
    benchmark::DoNotOptimize(client->read_line(std::chrono::seconds(5)));
  }
};

// Each thread reports its own percentiles; shown as their mean over the threads, not their sum.
void average_over_threads(benchmark::State& state) {
  for (auto& [name, counter] : state.counters) counter.flags = benchmark::Counter::kAvgThreads;
}

Rig& rig() {
  static Rig* made = new Rig();
  return *made;
}

void BM_ToolCallRoundTrip(benchmark::State& state) {
  auto& r = rig();
  const Json args = {{"query", "tide tables"}};
  bench::timed(state, [&] {
    auto answer = mcp::relay_tool_call(r.config, "echo", args);
    if (!answer) state.SkipWithError(mcp::relay_error_text(answer.error()).c_str());
  });
  average_over_threads(state);
}
BENCHMARK(BM_ToolCallRoundTrip)->Threads(1)->Threads(4)->Threads(16)->UseRealTime()->Iterations(500);

void BM_BareEchoRoundTrip(benchmark::State& state) {
  auto& r = rig();
  const std::string line = fixture::signed_line(fixture::counter_nonce(1), "echo", R"({"query":"tide tables"})") + "\n";
  bench::timed(state, [&] { r.echo_once(line); });
  average_over_threads(state);
}
BENCHMARK(BM_BareEchoRoundTrip)->Threads(1)->Threads(4)->Threads(16)->UseRealTime()->Iterations(500);

// entry_add while `flood` (0 idle, 1 signed calls, 2 calls with a wrong token) runs on 8 threads.
void BM_EntryAddDuringFlood(benchmark::State& state) {
  auto& r = rig();
  const int flood = static_cast<int>(state.range(0));
  std::atomic<bool> stop{false};
  std::vector<std::thread> flooders;
  if (flood > 0)
    for (int i = 0; i < 8; ++i)
      flooders.emplace_back([&] {
        while (!stop) benchmark::DoNotOptimize(mcp::relay_tool_call(flood == 1 ? r.config : r.wrong, "echo", Json::object()));
      });
  auto context = create_context(r.pipes.vault, NewContext{"Flood watch", std::nullopt, std::nullopt, std::nullopt});
  if (!context) {
    state.SkipWithError(context.error().display().c_str());
  } else {
    bench::timed(state, [&] {
      auto added = add_entry(r.pipes.vault, NewEntry{.context_id = context->id, .body = "Water rose by the pier"});
      if (!added) state.SkipWithError(added.error().display().c_str());
    });
  }
  stop = true;
  for (auto& t : flooders) t.join();
  state.SetLabel(flood == 0 ? "idle" : flood == 1 ? "signed flood" : "unsigned flood");
}
BENCHMARK(BM_EntryAddDuringFlood)->Arg(0)->Arg(1)->Arg(2)->UseRealTime()->Iterations(300);

// A number from /proc/self/status ("Threads", "VmRSS" in kB).
double status_number(const std::string& key) {
  FILE* status = std::fopen("/proc/self/status", "r");
  char line[256];
  double value = 0;
  while (status && std::fgets(line, sizeof line, status))
    if (std::strncmp(line, (key + ":").c_str(), key.size() + 1) == 0) value = std::atof(line + key.size() + 1);
  if (status) std::fclose(status);
  return value;
}

// Silent connections up to the cap and as many again beyond it (left in the backlog).
void BM_IdleConnectionsAtTheCap(benchmark::State& state) {
  auto& r = rig();
  for (auto _ : state) {
    double threads_before = status_number("Threads"), rss_before = status_number("VmRSS");
    std::vector<fixture::SocketClient> idle;
    for (size_t i = 0; i < 2 * PipeServerLimits{}.max_connections; ++i)
      if (auto client = fixture::SocketClient::connect(r.socket)) idle.push_back(std::move(*client));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    state.counters["connections"] = static_cast<double>(idle.size());
    state.counters["threads_added"] = status_number("Threads") - threads_before;
    state.counters["rss_added_kb"] = status_number("VmRSS") - rss_before;
  }
}
BENCHMARK(BM_IdleConnectionsAtTheCap)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
