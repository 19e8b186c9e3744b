// The command dispatcher: the overhead of one call (name match, argument
// decoding, task start on the worker pool, reply) against a bare post to the
// same pool and back, and 1000 concurrent mixed calls answered while a long
// write holds the vault's writer.
// Run: build/bin/dispatch_bench --benchmark_format=json
#include <asio/post.hpp>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "app/commands/dispatcher.h"
#include "app/state/app_state.h"
#include "core/testing/temp_dir.h"
#include "core/vault/write_tx.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace mor;
using namespace mor::app;

struct Rig {
  testing::TempDir dir;
  asio::thread_pool pool{4};
  std::shared_ptr<ManagedStates> states = std::make_shared<ManagedStates>();
  std::shared_ptr<CommandTable> table;
  std::unique_ptr<Dispatcher> dispatcher;

  Rig() {
    auto state = std::make_shared<AppState>();
    state->vault = *open_vault(dir / "vault", "bench");
    states->manage(state);
    table = std::make_shared<CommandTable>(build_command_table());
    // The floor: a body that reads one argument and answers it.
    table->add("bench_echo", [](const CommandContext& c) -> Outcome {
      MOR_ASSIGN(int64_t n, c.required<int64_t>("n"));
      return OrderedJson(n);
    });
    dispatcher = std::make_unique<Dispatcher>(table, pool);
  }
};

Rig& rig() {
  static Rig r;
  return r;
}

void BM_DispatchOverhead(benchmark::State& state) {
  Rig& r = rig();
  std::vector<double> micros, bare_micros;
  int64_t n = 0;
  for (auto _ : state) {
    // The arguments arrive parsed, as the shells hand them over.
    Json args{{"n", n++}};
    std::promise<void> done;
    auto start = Clock::now();
    r.dispatcher->dispatch_command({"bench_echo", std::move(args), "main", r.states, [&](CommandReply) {
                                      done.set_value();
                                    }});
    done.get_future().wait();
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());

    // The floor in the same run: the same arguments and answer callback posted bare to the
    // same pool and back, with no name match, decoding or reply of the dispatcher's.
    Json bare_args{{"n", n}};
    std::promise<void> bare_done;
    auto bare_start = Clock::now();
    std::function<void(Json)> answer = [&](Json) { bare_done.set_value(); };
    asio::post(r.pool, [a = std::move(bare_args), answer = std::move(answer)]() mutable { answer(std::move(a)); });
    bare_done.get_future().wait();
    bare_micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - bare_start).count());
  }
  std::sort(micros.begin(), micros.end());
  std::sort(bare_micros.begin(), bare_micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["bare_post_median_us"] = bare_micros[bare_micros.size() / 2];
  state.counters["ratio_to_bare_post"] = micros[micros.size() / 2] / bare_micros[bare_micros.size() / 2];
  state.counters["target_ratio"] = 1.1;
}
BENCHMARK(BM_DispatchOverhead)->Iterations(20000)->Unit(benchmark::kMicrosecond);

// 1000 reads and feed calls sent at once while another thread holds the writer
// for the whole burst: every one must answer without waiting for the write.
void BM_ConcurrentCallsDuringALongWrite(benchmark::State& state) {
  Rig& r = rig();
  AppState& app = *r.states->app_state();
  for (auto _ : state) {
    std::mutex m;
    std::condition_variable cv;
    bool holding = false, release = false;
    std::thread writer([&] {
      (void)write_tx(app.vault, [&](WriteTx&) -> Status {
        std::unique_lock lock(m);
        holding = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        return {};
      });
    });
    {
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return holding; });
    }
    std::atomic<int> answered = 0, failed = 0;
    std::promise<void> all;
    const char* names[] = {"vault_info", "change_seq", "trash_list", "bench_echo"};
    for (int i = 0; i < 1000; ++i) {
      Json args = i % 4 == 3 ? Json{{"n", i}} : Json::object();
      r.dispatcher->dispatch_command({names[i % 4], std::move(args), "main", r.states, [&](CommandReply reply) {
                                        if (!reply.ok) ++failed;
                                        if (++answered == 1000) all.set_value();
                                      }});
    }
    all.get_future().wait();
    {
      std::lock_guard lock(m);
      release = true;
    }
    cv.notify_all();
    writer.join();
    if (failed) state.SkipWithError("a call failed");
  }
}
BENCHMARK(BM_ConcurrentCallsDuringALongWrite)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
