// The write path: latency of one thought-sized write (insert, revision, change
// log, full-text, collect, commit), back to back and with idle merging between,
// and the time of each of its steps, against a bare one-row commit and a bare
// commit of as many pages with the same pragmas, on vaults grown to 0, 10,000
// and 100,000 thoughts, on disk and on tmpfs, each with the program's
// background upkeep (upkeep:1, the WAL checkpointed in idle time) and without
// (upkeep:0, the writer checkpointing inside its commits); writes that come
// while the idle merging runs; changes_since over 5000 rows of a 1,000,000-row
// change log; and how long one write touching 1, 41, 1000 and 5000 things
// holds the writer.
// Run: build/bin/write_path_bench --benchmark_format=json
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "bench/bench_vault.h"
#include "core/base/ids.h"
#include "core/changes/change_feed.h"
#include "core/testing/temp_dir.h"
#include "core/vault/fulltext_merge.h"
#include "core/vault/recorders.h"
#include "core/vault/write_tx.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using mor::bench::merge_until_done;
using mor::bench::pages_written;
using mor::bench::upkeep;
using mor::bench::vault_with;

mor::Status write_thought(mor::WriteTx& tx, int64_t n) {
  std::string id = mor::new_uuid_v7();
  MOR_ASSIGN(auto insert, tx.conn.cached("INSERT INTO entries(id, context_id, kind, body, rationale, created_at, "
                                         "updated_at, origin_kind, origin_identity) VALUES (?1, ?2, 'thought', ?3, '', "
                                         "?4, ?4, 'user', '')"));
  std::string body = "a new thought of about the usual length, number " + std::to_string(n);
  insert.bind(1, id).bind(2, "ctx-042").bind(3, body).bind(4, tx.now);
  MOR_TRY(insert.run());
  MOR_TRY(mor::record_change(tx, "entry", id, "put", 1));
  mor::TextMap fields{{"body", body}, {"kind", "thought"}, {"parent_id", ""}, {"rationale", ""}, {"state", "open"}};
  MOR_TRY(mor::record_revision(tx.conn, tx.now, tx.device_id, tx.actor, {"entry", id, 1, &fields}));
  MOR_ASSIGN(auto touch, tx.conn.cached("UPDATE contexts SET last_active_at = ?2, updated_at = ?2 WHERE id = ?1 "
                                        "RETURNING rev"));
  touch.bind(1, "ctx-042").bind(2, tx.now);
  MOR_ASSIGN(bool row, touch.step());
  MOR_ASSIGN(int64_t rev, touch.integer(0));
  (void)row;
  return mor::record_change(tx, "context", "ctx-042", "put", rev);
}

using mor::bench::report_percentiles;

// Back to back when `idle_merged` is false; otherwise the idle merging (with
// upkeep, all of an idle period's work) runs untimed after each write, as
// between a user's thoughts, so the writes never meet a crisis merge.
void time_thought_writes(benchmark::State& state, bool idle_merged) {
  mor::Vault& vault = vault_with(state.range(0), state.range(1) != 0);
  auto background = upkeep(vault, state.range(2) != 0);
  std::vector<double> micros;
  int64_t n = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    auto r = mor::write_tx(vault, [&](mor::WriteTx& tx) { return write_thought(tx, n++); });
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (!r) state.SkipWithError(r.error().display().c_str());
    if (!idle_merged) continue;
    state.PauseTiming();
    if (background)
      (void)background->upkeep_now();  // the merging and the checkpoint a pause brings
    else
      merge_until_done(*vault.shared);
    state.ResumeTiming();
  }
  report_percentiles(state, micros);
}
void BM_ThoughtWrite(benchmark::State& state) { time_thought_writes(state, false); }
void BM_ThoughtWriteIdleMerged(benchmark::State& state) { time_thought_writes(state, true); }
BENCHMARK(BM_ThoughtWrite)
    ->ArgsProduct({{0, 10000, 100000}, {0, 1}, {0, 1}})
    ->ArgNames({"thoughts", "tmpfs", "upkeep"})
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThoughtWriteIdleMerged)
    ->ArgsProduct({{0, 10000, 100000}, {0, 1}, {0, 1}})
    ->ArgNames({"thoughts", "tmpfs", "upkeep"})
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);

// Writes that come while the idle merging runs: the merger starts 1 ms after
// each write and the next one comes 2 ms after it (the pause untimed), so a
// write may wait for the merge step under way to release the writer.
void BM_ThoughtWriteBesideMerging(benchmark::State& state) {
  mor::Vault& vault = vault_with(state.range(0), state.range(1) != 0);
  auto merger = mor::IdleFulltextMerger::start(vault.shared, std::chrono::milliseconds(1));
  std::vector<double> micros;
  int64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    state.ResumeTiming();
    auto start = Clock::now();
    auto r = mor::write_tx(vault, [&](mor::WriteTx& tx) { return write_thought(tx, n++); });
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (!r) state.SkipWithError(r.error().display().c_str());
  }
  report_percentiles(state, micros);
}
BENCHMARK(BM_ThoughtWriteBesideMerging)
    ->ArgsProduct({{0, 100000}, {0, 1}})
    ->ArgNames({"thoughts", "tmpfs"})
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);

// Where one thought write spends its time, step by step, as mean microseconds:
// the insert with its full-text trigger, its change-log row, the revision, the
// context's touch, collecting the batch, the commit and the announcement.
void BM_ThoughtWriteSteps(benchmark::State& state) {
  mor::Vault& vault = vault_with(state.range(0), state.range(1) != 0);
  auto background = upkeep(vault, state.range(2) != 0);
  mor::VaultShared& shared = *vault.shared;
  std::map<std::string, double> total;
  int64_t n = 0;
  auto lap = [&, last = Clock::now()](const char* step) mutable {
    auto now = Clock::now();
    total[step] += std::chrono::duration<double, std::micro>(now - last).count();
    last = now;
  };
  for (auto _ : state) {
    lap("other");
    auto open = mor::detail::begin_write(shared);
    if (!open) {
      state.SkipWithError(open.error().display().c_str());
      break;
    }
    mor::WriteTx tx{shared.writer, shared.device_id, vault.actor, open->now};
    lap("begin");
    std::string id = mor::new_uuid_v7();
    std::string body = "a new thought of about the usual length, number " + std::to_string(n++);
    auto insert = tx.conn.cached("INSERT INTO entries(id, context_id, kind, body, rationale, created_at, updated_at, "
                                 "origin_kind, origin_identity) VALUES (?1, ?2, 'thought', ?3, '', ?4, ?4, 'user', '')");
    insert->bind(1, id).bind(2, "ctx-042").bind(3, body).bind(4, tx.now);
    (void)insert->run();
    insert = {};
    lap("insert_with_fulltext");
    (void)mor::record_change(tx, "entry", id, "put", 1);
    lap("change_log");
    mor::TextMap fields{{"body", body}, {"kind", "thought"}, {"parent_id", ""}, {"rationale", ""}, {"state", "open"}};
    (void)mor::record_revision(tx.conn, tx.now, tx.device_id, tx.actor, {"entry", id, 1, &fields});
    lap("revision");
    auto touch = tx.conn.cached("UPDATE contexts SET last_active_at = ?2, updated_at = ?2 WHERE id = ?1 RETURNING rev");
    touch->bind(1, "ctx-042").bind(2, tx.now);
    (void)touch->step();
    int64_t rev = touch->integer(0).value_or(0);
    touch = {};
    (void)mor::record_change(tx, "context", "ctx-042", "put", rev);
    lap("context_touch");
    mor::ChangeBatch batch{mor::collect_changes(tx.conn, tx.changes), tx.last_seq, tx.first_seq, false};
    lap("collect");
    (void)open->tx.commit();
    open->lock.unlock();
    lap("commit");
    mor::notify_changes(shared, batch);
    lap("notify");
  }
  for (const auto& [step, micros] : total)
    state.counters[step + "_us"] = micros / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ThoughtWriteSteps)
    ->ArgsProduct({{0, 100000}, {0, 1}, {0, 1}})
    ->ArgNames({"thoughts", "tmpfs", "upkeep"})
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);

// Pages one thought write dirties (the pages its commit writes out), measured
// on the vault it writes to; the bare commit below dirties as many.
int pages_per_thought_write(mor::Vault& vault) {
  auto& w = vault.shared->writer;
  int64_t total = 0;
  for (int i = 0; i < 50; ++i) {
    pages_written(w);
    (void)mor::write_tx(vault, [&](mor::WriteTx& tx) { return write_thought(tx, -1 - i); });
    if (i >= 10) total += pages_written(w);  // the first writes warm the caches
  }
  return static_cast<int>((total + 20) / 40);
}

// The floor for a write of that size: one commit that rewrites as many pages of
// a plain table, on the same connection with the same pragmas.
void BM_BareCommitOfAThoughtsPages(benchmark::State& state) {
  mor::Vault& vault = vault_with(state.range(0), state.range(1) != 0);
  auto background = upkeep(vault, state.range(2) != 0);
  auto& w = vault.shared->writer;
  int pages = pages_per_thought_write(vault);
  (void)w.exec("CREATE TABLE IF NOT EXISTS bench_pages(id INTEGER PRIMARY KEY, pad BLOB) STRICT");
  (void)w.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
               "INSERT OR IGNORE INTO bench_pages(id, pad) SELECT i, zeroblob(3000) FROM n");
  std::vector<double> micros;
  int64_t round = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    std::lock_guard lock(vault.shared->writer_mutex);
    (void)w.exec("BEGIN IMMEDIATE");
    auto stmt = w.cached("UPDATE bench_pages SET pad = zeroblob(3000 + ?2 % 7) WHERE id <= ?1");
    stmt->bind(1, pages).bind(2, round++);
    (void)stmt->run();
    stmt = {};
    (void)w.exec("COMMIT");
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  state.counters["pages"] = pages;
  report_percentiles(state, micros);
}
BENCHMARK(BM_BareCommitOfAThoughtsPages)
    ->ArgsProduct({{0, 10000, 100000}, {0, 1}, {0, 1}})
    ->ArgNames({"thoughts", "tmpfs", "upkeep"})
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

// The floor: one row committed on the same connection with the same pragmas.
void BM_BareOneRowCommit(benchmark::State& state) {
  mor::Vault& vault = vault_with(state.range(0), state.range(1) != 0);
  auto background = upkeep(vault, state.range(2) != 0);
  auto& w = vault.shared->writer;
  (void)w.exec("CREATE TABLE IF NOT EXISTS bench_rows(id INTEGER PRIMARY KEY, v TEXT) STRICT");
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = Clock::now();
    std::lock_guard lock(vault.shared->writer_mutex);
    (void)w.exec("BEGIN IMMEDIATE");
    auto stmt = w.cached("INSERT INTO bench_rows(v) VALUES ('x')");
    (void)stmt->run();
    (void)w.exec("COMMIT");
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  report_percentiles(state, micros);
}
BENCHMARK(BM_BareOneRowCommit)
    ->ArgsProduct({{0, 10000, 100000}, {0, 1}, {0, 1}})
    ->ArgNames({"thoughts", "tmpfs", "upkeep"})
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

void BM_ChangesSince5000Of1M(benchmark::State& state) {
  static mor::testing::TempDir dir;
  static mor::Vault vault = [] {
    mor::Vault v = *mor::open_vault(dir / "vault", "bench");
    (void)v.shared->writer.exec(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999) "
        "INSERT INTO change_log(entity_type, entity_id, op, rev, at) "
        "SELECT CASE i % 3 WHEN 0 THEN 'entry' WHEN 1 THEN 'capture' ELSE 'context' END, 'id-' || (i % 20000), "
        "'put', 2, i FROM n");
    return v;
  }();
  for (auto _ : state) {
    auto batch = mor::changes_since(*vault.shared, 1000000 - 5000);
    if (!batch || batch->overflow) state.SkipWithError("catch-up failed");
    benchmark::DoNotOptimize(batch);
  }
}
BENCHMARK(BM_ChangesSince5000Of1M)->Unit(benchmark::kMillisecond)->Iterations(20);

// Writer-lock hold time: BEGIN IMMEDIATE to COMMIT of one write touching N things.
void BM_WriterHold(benchmark::State& state) {
  mor::Vault& vault = vault_with(0, false);
  const int64_t things = state.range(0);
  static int64_t round = 0;  // ids stay unique across the argument runs on one vault
  double total_us = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    auto r = mor::write_tx(vault, [&](mor::WriteTx& tx) -> mor::Status {
      for (int64_t i = 0; i < things; ++i) {
        MOR_ASSIGN(auto stmt, tx.conn.cached("INSERT INTO captures(id, raw_text, created_at, updated_at) "
                                             "VALUES (?1, 'a capture', ?2, ?2)"));
        std::string id = "hold-" + std::to_string(round) + "-" + std::to_string(i);
        stmt.bind(1, id).bind(2, tx.now);
        MOR_TRY(stmt.run());
        MOR_TRY(mor::record_change(tx, "capture", id, "put", 1));
      }
      return {};
    });
    total_us += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    ++round;
    if (!r) state.SkipWithError(r.error().display().c_str());
  }
  // Microseconds, counted here: the library's rate counters would give seconds.
  state.counters["us_per_thing"] = total_us / static_cast<double>(state.iterations() * things);
}
BENCHMARK(BM_WriterHold)->Arg(1)->Arg(41)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
