// The Inbox on a vault of 10,000 captures: 500 in the Inbox nested to depth 3,
// 5,000 archived, 4,500 filed. The Inbox list against a bare SELECT of the
// same rows, the Inbox count, a normal move against a bare one-row commit,
// and a move that has to renumber the whole table, with its batch size and
// the list read just after it. The counts of archived and filed rows do not
// change what the Inbox reads cost: run with --benchmark_filter to compare.
// Run: build/bin/captures_bench --benchmark_format=json
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "bench/bench_vault.h"
#include "core/services/captures/capture_operations.h"
#include "core/services/captures/captures_read.h"
#include "core/services/captures/inbox_count.h"
#include "core/testing/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

struct BenchVault {
  std::unique_ptr<mor::testing::TempDir> dir;
  mor::Vault vault;
};

// `away` archived and filed captures beside the 500 Inbox tasks: 50 top-level
// tasks, each with 3 subtasks, each of those with 2 of their own.
mor::Vault& inbox_vault(int64_t away) {
  static std::map<int64_t, BenchVault> vaults;
  if (auto it = vaults.find(away); it != vaults.end()) return it->second.vault;
  BenchVault bv;
  bv.dir = std::make_unique<mor::testing::TempDir>();
  bv.vault = *mor::open_vault(bv.dir->path() / "vault", "bench");
  auto& w = bv.vault.shared->writer;
  (void)w.exec("BEGIN");
  (void)w.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 49) "
               "INSERT INTO captures(id, raw_text, created_at, updated_at, position) "
               "SELECT printf('top-%02d', i), 'a task to do ' || i, i, i, i * 10 FROM n");
  (void)w.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 149) "
               "INSERT INTO captures(id, raw_text, created_at, updated_at, position, parent_id) "
               "SELECT printf('mid-%03d', i), 'a step of it ' || i, i, i, 1000 + i, printf('top-%02d', i / 3) FROM n");
  (void)w.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299) "
               "INSERT INTO captures(id, raw_text, created_at, updated_at, position, parent_id) "
               "SELECT printf('low-%03d', i), 'a detail ' || i, i, i, 2000 + i, printf('mid-%03d', i / 2) FROM n");
  if (away > 0)
    (void)w.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                 std::to_string(away - 1) +
                 ") INSERT INTO captures(id, raw_text, created_at, updated_at, position, triage_state, triaged_at) "
                 "SELECT printf('away-%05d', i), 'put away ' || i, i, i, 5000 + i, "
                 "CASE WHEN i % 19 < 10 THEN 'dismissed' ELSE 'filed' END, i FROM n");
  (void)w.exec("COMMIT");
  return vaults.emplace(away, BenchVault{std::move(bv.dir), std::move(bv.vault)}).first->second.vault;
}

void BM_InboxList(benchmark::State& state) {
  mor::Vault& vault = inbox_vault(state.range(0));
  mor::bench::timed(state, [&] {
    auto list = mor::list_captures(vault, {mor::TriageState::Inbox, -1});
    if (!list || list->size() != 500) state.SkipWithError("the Inbox list failed");
    benchmark::DoNotOptimize(list);
  });
}
BENCHMARK(BM_InboxList)->Arg(0)->Arg(9500)->ArgName("away")->Iterations(200)->Unit(benchmark::kMillisecond);

// The floor: the same rows and columns read bare, without the lookups a list row carries.
void BM_BareInboxSelect(benchmark::State& state) {
  mor::Vault& vault = inbox_vault(state.range(0));
  mor::bench::timed(state, [&] {
    mor::with_reader(*vault.shared, [&](mor::sql::Connection& conn) {
      auto stmt = conn.cached("SELECT " + std::string(mor::kCaptureColumns) +
                              " FROM captures WHERE triage_state = 'inbox' AND deleted_at IS NULL "
                              "ORDER BY position, rid DESC");
      int64_t rows = 0;
      while (*stmt->step()) benchmark::DoNotOptimize(stmt->text(0)), ++rows;
      if (rows != 500) state.SkipWithError("the bare select read other rows");
    });
  });
}
BENCHMARK(BM_BareInboxSelect)->Arg(0)->Arg(9500)->ArgName("away")->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_InboxCount(benchmark::State& state) {
  mor::Vault& vault = inbox_vault(state.range(0));
  mor::bench::timed(state, [&] {
    auto n = mor::capture_inbox_count(vault);
    if (!n || *n != 50) state.SkipWithError("the Inbox count failed");
  });
}
BENCHMARK(BM_InboxCount)->Arg(0)->Arg(9500)->ArgName("away")->Iterations(200)->Unit(benchmark::kMillisecond);

// A top-level task moved back and forth between two neighbours: a gap split each time.
void BM_NormalMove(benchmark::State& state) {
  mor::Vault& vault = inbox_vault(9500);
  int64_t round = 0;
  mor::bench::timed(state, [&] {
    const char* target = (round++ % 2) ? "top-10" : "top-40";
    auto moved = mor::move_captures(vault, {{"top-25"}, std::string(target), mor::MovePlace::Before});
    if (!moved || *moved != 1) state.SkipWithError("the move failed");
  });
}
BENCHMARK(BM_NormalMove)->Iterations(200)->Unit(benchmark::kMicrosecond);

void BM_BareOneRowCommit(benchmark::State& state) {
  mor::Vault& vault = inbox_vault(9500);
  auto& w = vault.shared->writer;
  (void)w.exec("CREATE TABLE IF NOT EXISTS bench_rows(id INTEGER PRIMARY KEY, v TEXT) STRICT");
  mor::bench::timed(state, [&] {
    std::lock_guard lock(vault.shared->writer_mutex);
    (void)w.exec("BEGIN IMMEDIATE");
    (void)w.cached("INSERT INTO bench_rows(v) VALUES ('x')")->run();
    (void)w.exec("COMMIT");
  });
}
BENCHMARK(BM_BareOneRowCommit)->Iterations(200)->Unit(benchmark::kMicrosecond);

// Every capture's position squeezed into a millionth, so one move renumbers all 10,000.
void BM_ForcedRenumbering(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    mor::testing::TempDir dir;
    mor::Vault vault = *mor::open_vault(dir / "vault", "bench");
    (void)vault.shared->writer.exec(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
        "INSERT INTO captures(id, raw_text, created_at, updated_at, position, triage_state) "
        "SELECT printf('k-%05d', i), 'task ' || i, i, i, 1 + i * 1e-10, "
        "CASE WHEN i < 500 THEN 'inbox' WHEN i % 2 = 0 THEN 'dismissed' ELSE 'filed' END FROM n");
    int64_t events = 0, changes = 0;
    mor::set_change_sink(*vault.shared, [&](const mor::ChangeBatch& b) {
      events = static_cast<int64_t>(b.events.size());
      for (const auto& e : b.events) changes += static_cast<int64_t>(e.count);
    });
    state.ResumeTiming();
    auto moved = mor::move_captures(vault, {{"k-00003"}, std::string("k-00001"), mor::MovePlace::Before});
    state.PauseTiming();
    if (!moved) state.SkipWithError(moved.error().display().c_str());
    // A batch this large is announced in summary: events carry how many changes they stand for.
    state.counters["batch_events"] = static_cast<double>(events);
    state.counters["batch_changes"] = static_cast<double>(changes);
    auto start = Clock::now();
    auto list = mor::list_captures(vault, {mor::TriageState::Inbox, -1});
    state.counters["next_list_ms"] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    benchmark::DoNotOptimize(list);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ForcedRenumbering)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
