// Thought writes on vaults of 0, 10,000 and 100,000 thoughts on tmpfs:
// add_entry against a bare commit that dirties as many pages with the same
// pragmas, interleaved in one run, with the program's idle merger listening
// (what it adds to a write in a burst) and without; editing a 100 KB thought with 50
// highlights and highlighting it; moving and deleting whole threads.
// Run: build/bin/thought_bench --benchmark_format=json
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_vault.h"
#include "core/services/thoughts/thought_operations.h"

namespace {

using Clock = std::chrono::steady_clock;
using mor::bench::pages_written;
using mor::bench::report_percentiles;
using mor::bench::vault_with;

double micros_since(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// One row a page: updating the first n rows dirties n leaf pages and nothing else.
void make_page_rows(mor::sql::Connection& w) {
  (void)w.exec("CREATE TABLE IF NOT EXISTS bench_pages(id INTEGER PRIMARY KEY, n INTEGER, pad BLOB) STRICT");
  (void)w.exec("INSERT OR IGNORE INTO bench_pages(id, n, pad) WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL "
               "SELECT i + 1 FROM k WHERE i < 64) SELECT i, 0, zeroblob(3000) FROM k");
}

void BM_AddEntryAgainstBareCommit(benchmark::State& state) {
  mor::Vault& vault = vault_with(state.range(0), true);
  auto background = mor::bench::upkeep(vault, state.range(1) != 0);
  auto& w = vault.shared->writer;
  make_page_rows(w);
  // How many pages one added thought dirties, measured on a first write.
  int64_t n = 0;
  auto input = [&] {
    return mor::NewEntry{"ctx-042", std::nullopt, mor::EntryKind::Thought,
                         "a new thought of about the usual length, number " + std::to_string(n++)};
  };
  pages_written(w);
  (void)mor::add_entry(vault, input());
  const int64_t pages = std::max<int64_t>(1, pages_written(w));
  std::vector<double> added, bare;
  int64_t bare_pages = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    auto r = mor::add_entry(vault, input());
    added.push_back(micros_since(start));
    if (!r) state.SkipWithError(r.error().display().c_str());
    pages_written(w);

    start = Clock::now();
    {
      std::lock_guard lock(vault.shared->writer_mutex);
      (void)w.exec("BEGIN IMMEDIATE");
      auto stmt = w.cached("UPDATE bench_pages SET n = n + 1 WHERE id <= ?1");
      stmt->bind(1, pages);
      (void)stmt->run();
      (void)w.exec("COMMIT");
    }
    bare.push_back(micros_since(start));
    bare_pages = pages_written(w);
  }
  report_percentiles(state, added);
  const double add_p50 = state.counters["p50_us"];
  std::vector<double> floor = bare;
  std::sort(floor.begin(), floor.end());
  state.counters["bare_p50_us"] = floor[floor.size() / 2];
  state.counters["p50_ratio"] = add_p50 / floor[floor.size() / 2];
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["bare_pages"] = static_cast<double>(bare_pages);
}
BENCHMARK(BM_AddEntryAgainstBareCommit)
    ->ArgsProduct({{0, 10000, 100000}, {0, 1}})
    ->ArgNames({"thoughts", "upkeep"})
    ->Iterations(500)
    ->Unit(benchmark::kMicrosecond);

// A 100 KB thought with 50 highlights in its second half, one per vault.
std::string large_thought(mor::Vault& vault) {
  static std::map<const mor::VaultShared*, std::string> made_in;
  std::string& id = made_in[vault.shared.get()];
  if (!id.empty()) return id;
  std::string body;
  for (int i = 0; body.size() < 100 * 1024; ++i)
    body += "Paragraph " + std::to_string(i) + ": the measured rate mattered more than the chosen store.\n";
  auto made = mor::add_entry(vault, {"ctx-007", std::nullopt, mor::EntryKind::Insight, body});
  id = made->id;
  for (int64_t i = 0; i < 50; ++i) {
    const int64_t start = static_cast<int64_t>(body.size()) / 2 + i * 900;
    (void)mor::add_highlight(vault, id, start, start + 20, mor::kHighlightColors[i % 5]);
  }
  return id;
}

// Times `write(i)` once per iteration and reports its percentiles.
template <class Write>
void time_each(benchmark::State& state, Write&& write) {
  std::vector<double> micros;
  int64_t i = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    auto r = write(i++);
    micros.push_back(micros_since(start));
    if (!r) state.SkipWithError(r.error().display().c_str());
  }
  report_percentiles(state, micros);
}

void BM_EditLargeHighlightedThought(benchmark::State& state) {
  mor::Vault& vault = vault_with(state.range(0), true);
  const std::string id = large_thought(vault);
  const std::string body = mor::update_entry(vault, id, {})->body;
  // An edit before the highlights, so that every one of them shifts.
  const std::string longer = body.substr(0, 1000) + "x" + body.substr(1000);
  time_each(state, [&](int64_t i) { return mor::update_entry(vault, id, {.body = i % 2 ? body : longer}); });
}
BENCHMARK(BM_EditLargeHighlightedThought)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(100000)
    ->ArgName("thoughts")
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

void BM_HighlightLargeThought(benchmark::State& state) {
  mor::Vault& vault = vault_with(state.range(0), true);
  const std::string id = large_thought(vault);
  const auto middle = static_cast<int64_t>(mor::update_entry(vault, id, {})->body.size() / 2);
  // Recolouring one of the 50: the old one gives way, the count stays.
  time_each(state, [&](int64_t i) {
    const int64_t start = middle + (i % 50) * 900;
    return mor::add_highlight(vault, id, start, start + 20, mor::kHighlightColors[i % 5]);
  });
}
BENCHMARK(BM_HighlightLargeThought)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(100000)
    ->ArgName("thoughts")
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

// A thread of `size` thoughts in ctx-000, four beneath each; gives the root's id.
std::string seed_thread(mor::Vault& vault, int64_t size) {
  static int64_t round = 0;
  const std::string prefix = "thread-" + std::to_string(round++) + "-";
  (void)vault.shared->writer.exec(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(size - 1) +
      ") INSERT INTO entries(id, context_id, kind, body, parent_id, created_at, updated_at) SELECT '" + prefix +
      "' || i, 'ctx-000', 'thought', 'a thought of the thread, number ' || i, "
      "CASE WHEN i = 0 THEN NULL ELSE '" + prefix + "' || ((i - 1) / 4) END, 100 + i, 100 + i FROM n");
  return prefix + "0";
}

// Times `write(root)` on a fresh thread of range(1) thoughts per iteration.
template <class Write>
void time_thread_write(benchmark::State& state, Write&& write) {
  mor::Vault& vault = vault_with(state.range(0), true);
  for (auto _ : state) {
    state.PauseTiming();
    const std::string root = seed_thread(vault, state.range(1));
    state.ResumeTiming();
    auto r = write(vault, root);
    if (!r) state.SkipWithError(r.error().display().c_str());
  }
  state.counters["s_per_thought"] = benchmark::Counter(
      static_cast<double>(state.range(1)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MoveThread(benchmark::State& state) {
  time_thread_write(state, [](mor::Vault& vault, const std::string& root) {
    return mor::move_entry(vault, root, "ctx-001");
  });
}
BENCHMARK(BM_MoveThread)
    ->ArgsProduct({{0, 10000, 100000}, {100, 500}})
    ->ArgNames({"thoughts", "moved"})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_DeleteThread(benchmark::State& state) {
  time_thread_write(state, [](mor::Vault& vault, const std::string& root) { return mor::delete_entry(vault, root); });
}
BENCHMARK(BM_DeleteThread)
    ->ArgsProduct({{0, 10000, 100000}, {200, 1000}})
    ->ArgNames({"thoughts", "deleted"})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
