// The work timer: daily totals over 5,000 sessions and 20,000 intervals for
// one day and for 400 days, against a bare SELECT of the same intervals; and
// work_start, work_pause and one heartbeat against a bare one-row commit.
// Run: build/bin/work_timer_bench --benchmark_format=json
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/bench_vault.h"
#include "core/services/work/work_operations.h"
#include "core/services/work/work_totals.h"
#include "core/testing/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int64_t kDay = 86'400'000;
constexpr int64_t kFirstDay = 20'000 * kDay;
constexpr int64_t kDays = 400;

// 5,000 stopped sessions over 400 days, four 20-minute intervals each, kept for the whole run.
mor::Vault& bench_vault() {
  static mor::testing::TempDir dir;
  static mor::Vault vault = [] {
    mor::Vault v = *mor::open_vault(dir.path() / "vault", "bench");
    auto& w = v.shared->writer;
    (void)w.exec("BEGIN");
    (void)w.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4999) "
                 "INSERT INTO work_sessions(id, mode, state, started_at, ended_at, duration_ms, stop_reason, device_id) "
                 "SELECT printf('s-%05d', i), CASE i % 2 WHEN 0 THEN 'deep' ELSE 'shallow' END, 'stopped', "
                 "20000 * 86400000 + i * 6912000, 20000 * 86400000 + i * 6912000 + 6600000, 4800000, 'stopped', "
                 "CASE i % 5 WHEN 0 THEN 'other' ELSE 'bench' END FROM n");
    (void)w.exec("WITH RECURSIVE k(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM k WHERE j < 3) "
                 "INSERT INTO work_intervals(session_id, started_at, ended_at) "
                 "SELECT id, started_at + j * 1800000, started_at + j * 1800000 + 1200000 FROM work_sessions, k");
    (void)w.exec("COMMIT");
    return v;
  }();
  return vault;
}

std::vector<int64_t> bounds_of(int64_t first, int64_t days) {
  std::vector<int64_t> b;
  for (int64_t k = 0; k <= days; ++k) b.push_back(first + k * kDay);
  return b;
}

// Arg: the number of days asked, ending at the last seeded day.
void BM_WorkTotals(benchmark::State& state) {
  mor::Vault& vault = bench_vault();
  const auto bounds = bounds_of(kFirstDay + (kDays - state.range(0)) * kDay, state.range(0));
  const int64_t now = kFirstDay + kDays * kDay;
  mor::bench::timed(state, [&] { benchmark::DoNotOptimize(mor::work_totals(vault, bounds, now)); });
}
BENCHMARK(BM_WorkTotals)->Arg(1)->Arg(400)->ArgName("days")->Iterations(200)->Unit(benchmark::kMicrosecond);

// The floor of the totals: the same intervals read on the same connection, not cut into days.
void BM_BareIntervalSelect(benchmark::State& state) {
  mor::Vault& vault = bench_vault();
  const int64_t from = kFirstDay + (kDays - state.range(0)) * kDay, to = kFirstDay + kDays * kDay;
  mor::bench::timed(state, [&] {
    mor::with_reader(*vault.shared, [&](mor::sql::Connection& conn) {
      auto stmt = conn.cached("SELECT started_at, ended_at FROM work_intervals WHERE started_at < ?2 AND "
                              "COALESCE(ended_at, started_at) > ?1");
      stmt->bind(1, from).bind(2, to);
      int64_t sum = 0;
      while (*stmt->step()) sum += *stmt->integer(0);
      benchmark::DoNotOptimize(sum);
      return 0;
    });
  });
}
BENCHMARK(BM_BareIntervalSelect)->Arg(1)->Arg(400)->ArgName("days")->Iterations(200)->Unit(benchmark::kMicrosecond);

// Starting and pausing by turns on a vault of 5,000 sessions: every start opens an interval, every pause closes it.
void BM_WorkStartThenPause(benchmark::State& state) {
  mor::Vault& vault = bench_vault();
  int64_t at = kFirstDay + kDays * kDay;
  bool running = false;
  mor::bench::timed(state, [&] {
    at += 1000;
    benchmark::DoNotOptimize(running ? mor::pause_work_session(vault, at)
                                     : mor::start_work(vault, mor::WorkMode::Deep, at));
    running = !running;
  });
  (void)mor::stop_work(vault, at + 1000);
}
BENCHMARK(BM_WorkStartThenPause)->Iterations(400)->Unit(benchmark::kMicrosecond);

void BM_WorkHeartbeat(benchmark::State& state) {
  mor::Vault& vault = bench_vault();
  int64_t at = kFirstDay + (kDays + 1) * kDay;
  (void)mor::start_work(vault, mor::WorkMode::Shallow, at);
  mor::bench::timed(state, [&] { benchmark::DoNotOptimize(mor::beat_work_heartbeat(vault, at += 30'000)); });
  (void)mor::stop_work(vault, at + 1000);
}
BENCHMARK(BM_WorkHeartbeat)->Iterations(400)->Unit(benchmark::kMicrosecond);

// The floor of the writes: one row committed on the same connection with the same pragmas.
void BM_BareOneRowCommit(benchmark::State& state) {
  mor::Vault& vault = bench_vault();
  auto& w = vault.shared->writer;
  (void)w.exec("CREATE TABLE IF NOT EXISTS bench_rows(id INTEGER PRIMARY KEY, v TEXT) STRICT");
  mor::bench::timed(state, [&] {
    std::lock_guard lock(vault.shared->writer_mutex);
    (void)w.exec("BEGIN IMMEDIATE");
    (void)w.cached("INSERT INTO bench_rows(v) VALUES ('x')")->run();
    (void)w.exec("COMMIT");
  });
}
BENCHMARK(BM_BareOneRowCommit)->Iterations(400)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
