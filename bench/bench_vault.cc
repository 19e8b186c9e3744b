/*
 * Seeds vaults through raw SQL on the writer connection and turns latency samples into percentile
 * counters. A seeded vault is kept in a map by its size and place, so benchmarks that ask for the
 * same pair share one vault and see what the others wrote to it. The small helpers serve seeding,
 * where a failed statement can end the process, and measuring, where a page counter is read and
 * reset.
 */
#include "bench/bench_vault.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "core/testing/temp_dir.h"
#include "core/vault/fulltext_merge.h"

namespace mor::bench {

namespace {

struct KeptVault {
  // Declared before the vault so that it is destroyed after it, since the vault's files are
  // inside.
  std::unique_ptr<testing::TempDir> dir;
  Vault vault;
};

}  // namespace

void merge_until_done(VaultShared& shared) {
  // A failed step counts as finished, so an error ends the loop instead of repeating for ever.
  while (merge_fulltext_step(shared).value_or(false)) {
  }
}

std::shared_ptr<IdleFulltextMerger> upkeep(Vault& vault, bool on) {
  return on ? IdleFulltextMerger::start(vault.shared, std::chrono::milliseconds(2000)) : nullptr;
}

int64_t pages_written(sql::Connection& conn) {
  int current = 0, highest = 0;
  // The last argument resets SQLite's counter, so a caller drops the first result to start from
  // zero.
  sqlite3_db_status(conn.raw(), SQLITE_DBSTATUS_CACHE_WRITE, &current, &highest, 1);
  return current;
}

Vault& vault_with(int64_t thoughts, bool on_tmpfs) {
  // References into a std::map survive later insertions, so a vault handed out earlier stays
  // valid.
  static std::map<std::pair<int64_t, bool>, KeptVault> vaults;
  auto key = std::make_pair(thoughts, on_tmpfs);
  auto it = vaults.find(key);
  if (it != vaults.end()) return it->second.vault;
  KeptVault kv;
  kv.dir = on_tmpfs ? std::make_unique<testing::TempDir>("/dev/shm") : std::make_unique<testing::TempDir>();
  kv.vault = *open_vault(kv.dir->path() / "vault", "bench");
  auto& w = kv.vault.shared->writer;
  (void)w.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99) "
               "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) "
               "SELECT printf('ctx-%03d', i), 'Context ' || i, 1, 1, 1 FROM n");
  // One commit a thought, as a user's come, so the full-text indexes hold the
  // segments of a grown vault rather than one giant segment; only the seeding
  // runs without syncs. Every 50 thoughts the idle merging runs to its end, as
  // it does between a user's bursts of writing.
  (void)w.exec("PRAGMA synchronous = OFF");
  for (int64_t i = 0; i < thoughts; ++i) {
    (void)w.exec("BEGIN IMMEDIATE");
    auto seed = w.cached("INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) "
                         "VALUES (printf('seed-%06d', ?1), printf('ctx-%03d', ?1 % 100), 'thought', "
                         "'seeded thought ' || ?1 || ' with some words for the index', ?1, ?1)");
    seed->bind(1, i);
    (void)seed->run();
    seed = {};
    (void)w.exec("COMMIT");
    if (i % 50 == 49) merge_until_done(*kv.vault.shared);
  }
  // Merges what came after the last full fifty: of 130 thoughts, 30 follow the merge at i = 99.
  merge_until_done(*kv.vault.shared);
  (void)w.exec("PRAGMA synchronous = FULL");
  (void)w.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  return vaults.emplace(key, std::move(kv)).first->second.vault;
}

void report_percentiles(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  // Of 200 samples, p50 is index 100 and p99 index 198.
  auto at = [&](size_t percent) { return micros[std::min(micros.size() - 1, micros.size() * percent / 100)]; };
  state.counters["p50_us"] = at(50);
  state.counters["p95_us"] = at(95);
  state.counters["p99_us"] = at(99);
  state.counters["p999_us"] = micros[std::min(micros.size() - 1, micros.size() * 999 / 1000)];
  state.counters["max_us"] = micros.back();
}

void must(sql::Connection& conn, const std::string& sql) {
  auto done = conn.exec(sql);
  if (!done) {
    std::fprintf(stderr, "seeding failed: %s\n", done.error().display().c_str());
    std::abort();
  }
}

std::string numbers(int64_t count) {
  // The row 0 comes before any test, so count must be at least 1; a count of 3 gives i < 2 and the
  // rows 0, 1, 2.
  return "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count - 1) + ") ";
}

}  // namespace mor::bench
