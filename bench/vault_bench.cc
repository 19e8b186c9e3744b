// Opening vaults: a brand-new vault, and the upgrade of a large version-1
// vault (10,000 contexts, 100,000 thoughts) to the current schema, safety copy
// included. Run: build/bin/vault_bench --benchmark_format=json
#include <benchmark/benchmark.h>

#include <filesystem>

#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"
#include "core/vault/vault.h"

namespace {

namespace fs = std::filesystem;

void BM_CreateNewVault(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    mor::testing::TempDir dir;
    state.ResumeTiming();
    // The path does not exist yet, so the timed call covers making the vault from nothing; only
    // the temporary folder is made off the clock.
    auto vault = mor::open_vault(dir / "vault", "bench");
    if (!vault) state.SkipWithError(vault.error().display().c_str());
    benchmark::DoNotOptimize(vault);
    state.PauseTiming();
    // Letting go of the vault while the clock is paused keeps its teardown out of the result.
    vault = {};
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CreateNewVault)->Unit(benchmark::kMillisecond)->Iterations(20);

// A version-1 vault, built once and copied for each run.
const fs::path& large_v1_vault() {
  // Declared before `folder` so that the directory exists when the initializer builds the template
  // in it; both live until the program exits.
  static mor::testing::TempDir dir;
  static fs::path folder = [] {
    fs::path f = dir / "template";
    fs::create_directories(f);
    auto db = mor::testing::open_at_version(f / "moraine.db", 1);
    (void)db.exec("BEGIN");
    // Every tenth context gets a scratchpad, 1,000 of the 10,000, so the upgrade meets both filled
    // and empty ones.
    auto ctx = db.prepare("INSERT INTO contexts(id, title, scratchpad, last_active_at, created_at, updated_at) "
                          "VALUES (printf('ctx-%05d', ?1), printf('Context %d', ?1), "
                          "CASE WHEN ?1 % 10 = 0 THEN 'a scratchpad to carry over' ELSE '' END, ?1, ?1, ?1)");
    for (int i = 0; i < 10000; ++i) {
      ctx->bind(1, i);
      (void)ctx->run();
      // SQLite takes new bindings only on a statement that has been reset.
      ctx->reset();
    }
    // The modulo deals thoughts out in turn, ten to a context: thought 12345 lands in ctx-02345.
    auto entry = db.prepare("INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES "
                            "(printf('ent-%06d', ?1), printf('ctx-%05d', ?1 % 10000), 'thought', "
                            "printf('thought number %d with a few more words to index', ?1), ?1, ?1)");
    for (int i = 0; i < 100000; ++i) {
      entry->bind(1, i);
      (void)entry->run();
      entry->reset();
    }
    (void)db.exec("COMMIT");
    (void)db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return f;
  }();
  return folder;
}

void BM_UpgradeLargeVersion1Vault(benchmark::State& state) {
  // Fetched ahead of the loop, so building the template on first use is not timed.
  const fs::path& source = large_v1_vault();
  for (auto _ : state) {
    state.PauseTiming();
    mor::testing::TempDir dir;
    fs::create_directories(dir / "vault");
    // Each iteration needs a fresh copy, as an upgraded vault has no migration left to measure.
    // The main database file is enough because the truncating checkpoint moved the WAL's content
    // into it.
    fs::copy_file(source / "moraine.db", dir / "vault/moraine.db");
    state.ResumeTiming();
    auto vault = mor::open_vault(dir / "vault", "bench");
    if (!vault) state.SkipWithError(vault.error().display().c_str());
    state.PauseTiming();
    vault = {};
    state.ResumeTiming();
  }
}
BENCHMARK(BM_UpgradeLargeVersion1Vault)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
