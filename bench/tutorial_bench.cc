// Making a new tutorial vault ready, as start-up does in tutorial mode: the
// vault opened new (its migrations included), then marked, seeded with the
// demo story and its version written; and the preparing on its own. Each run
// uses a vault folder of its own on disk.
// Run: build/bin/tutorial_bench --benchmark_format=json
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "core/testing/temp_dir.h"
#include "core/tutorial/prepare.h"
#include "core/vault/vault.h"

namespace {

using namespace mor;

void fail(benchmark::State& state, const CoreError& error) { state.SkipWithError(error.display().c_str()); }

// The folders and vaults of every run, kept until the benchmark ends so that
// removing them is never timed.
struct Kept {
  std::vector<std::unique_ptr<testing::TempDir>> dirs;
  std::vector<Vault> vaults;
  ~Kept() {
    for (auto& vault : vaults) close_vault(*vault.shared);
  }
  std::filesystem::path folder() { return *dirs.emplace_back(std::make_unique<testing::TempDir>()) / "vault"; }
};

// Opens a new vault when `open_timed`, else before the clock runs, then prepares it.
void run(benchmark::State& state, bool open_timed) {
  Kept kept;
  for (auto _ : state) {
    state.PauseTiming();
    auto folder = kept.folder();
    if (open_timed) state.ResumeTiming();
    auto vault = open_vault(folder, "bench-device");
    if (!vault) return fail(state, vault.error());
    if (!open_timed) state.ResumeTiming();
    auto ready = prepare_tutorial_vault(*vault);
    if (!ready) return fail(state, ready.error());
    state.PauseTiming();
    kept.vaults.push_back(std::move(*vault));
    state.ResumeTiming();
  }
}

void BM_OpenAndPrepareNewTutorialVault(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_OpenAndPrepareNewTutorialVault)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PrepareNewTutorialVault(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_PrepareNewTutorialVault)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
