#include "bench/bench_vault.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "core/testing/temp_dir.h"

namespace mor::bench {

namespace {

struct KeptVault {
  std::unique_ptr<testing::TempDir> dir;
  Vault vault;
};

}  // namespace

Vault& vault_with(int64_t thoughts, bool on_tmpfs) {
  static std::map<std::pair<int64_t, bool>, KeptVault> vaults;
  auto key = std::make_pair(thoughts, on_tmpfs);
  auto it = vaults.find(key);
  if (it != vaults.end()) return it->second.vault;
  KeptVault kv;
  kv.dir = on_tmpfs ? std::make_unique<testing::TempDir>("/dev/shm") : std::make_unique<testing::TempDir>();
  kv.vault = *open_vault(kv.dir->path() / "vault", "bench");
  auto& w = kv.vault.shared->writer;
  (void)w.exec("BEGIN");
  (void)w.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99) "
               "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) "
               "SELECT printf('ctx-%03d', i), 'Context ' || i, 1, 1, 1 FROM n");
  if (thoughts > 0)
    (void)w.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                 std::to_string(thoughts - 1) +
                 ") INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) "
                 "SELECT printf('seed-%06d', i), printf('ctx-%03d', i % 100), 'thought', "
                 "'seeded thought ' || i || ' with some words for the index', i, i FROM n");
  (void)w.exec("COMMIT");
  return vaults.emplace(key, std::move(kv)).first->second.vault;
}

void report_percentiles(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  auto at = [&](size_t percent) { return micros[std::min(micros.size() - 1, micros.size() * percent / 100)]; };
  state.counters["p50_us"] = at(50);
  state.counters["p95_us"] = at(95);
  state.counters["p99_us"] = at(99);
}

}  // namespace mor::bench
