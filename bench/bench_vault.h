// What the vault benchmarks share: seeded vaults kept for the whole run, and
// latency percentiles reported as counters.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/vault/fulltext_merge.h"
#include "core/vault/vault.h"

namespace mor::bench {

// A vault holding `thoughts` thoughts spread over 100 contexts ctx-000 to
// ctx-099 (ids seed-000000 …), grown one commit a thought, on disk or on
// tmpfs; made once per run.
Vault& vault_with(int64_t thoughts, bool on_tmpfs);

// Runs the idle full-text merging to its end.
void merge_until_done(VaultShared& shared);

// The program's background upkeep on the vault while it lives (merging after
// 2 s without writes, and the WAL's checkpoints), or none when `on` is false:
// then the writer checkpoints inside its commits, as SQLite does by default.
std::shared_ptr<IdleFulltextMerger> upkeep(Vault& vault, bool on);

// Pages the connection has written out since the last call.
int64_t pages_written(sql::Connection& conn);

// Runs one seeding statement; a failure ends the benchmark with its text.
void must(sql::Connection& conn, const std::string& sql);

// The head of a statement that counts i from 0 to count - 1 ("WITH RECURSIVE n(i) …").
std::string numbers(int64_t count);

// Sets the counters p50_us, p95_us, p99_us, p999_us and max_us from the samples (in µs).
void report_percentiles(benchmark::State& state, std::vector<double>& micros);

// Runs `once` for each iteration, timing each call, and reports the percentiles.
template <class F>
void timed(benchmark::State& state, F&& once) {
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    once();
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  report_percentiles(state, micros);
}

}  // namespace mor::bench
