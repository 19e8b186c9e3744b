// Contexts, folders and the Archive on a large vault: 2,000 contexts (300 of
// them archived) in 100 folders with 100,000 thoughts, seeded by bulk SQL.
//   context_list        against the bare summary statement stepped through, on
//                       1,000 or 2,000 contexts and 20,000 or 100,000 thoughts,
//                       and with its reply: the JSON list and its text
//   context_autosave    an unsettled field save against a bare commit that
//                       dirties as many pages, same connection and pragmas
//   folder_move, folder_restore    among 1,000 folders
//   archive_delete_folder          of 250, 500 and 1,000 contexts x 20 thoughts
//   archive_list        300 archived contexts and 5,000 archived tasks
// Run: build/bin/contexts_bench --benchmark_format=json
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_vault.h"
#include "core/services/archive/archive_operations.h"
#include "core/services/archive/load_archive.h"
#include "core/services/contexts/context_lists.h"
#include "core/services/contexts/context_operations.h"
#include "core/services/contexts/context_summary_json.h"
#include "core/services/folders/folder_operations.h"
#include "core/testing/temp_dir.h"
#include "core/vault/write_tx.h"

namespace {

using mor::bench::must;
using mor::bench::numbers;

using Clock = std::chrono::steady_clock;

// The directory comes first so that it outlives the vault on destruction; the two are moved
// together as one value.
struct BenchVault {
  std::unique_ptr<mor::testing::TempDir> dir;
  mor::Vault vault;
};

BenchVault fresh_vault() {
  BenchVault bv;
  bv.dir = std::make_unique<mor::testing::TempDir>();
  bv.vault = *mor::open_vault(bv.dir->path() / "vault", "bench");
  return bv;
}

// `contexts` contexts, 300 of them archived, in 100 folders (the last ten
// archived); `thoughts` thoughts spread over them; 5,000 archived Inbox tasks.
mor::Vault& seeded_vault(int64_t contexts, int64_t thoughts) {
  // Each pair of sizes gets its own vault, made when first asked for. The pair of 2,000 and
  // 100,000 also serves the autosave, the bare commit and the Archive list, so their writes land
  // in the vault that the largest list run reads.
  static std::map<std::pair<int64_t, int64_t>, BenchVault> vaults;
  auto key = std::make_pair(contexts, thoughts);
  if (auto it = vaults.find(key); it != vaults.end()) return it->second.vault;
  BenchVault bv = fresh_vault();
  auto& w = bv.vault.shared->writer;
  must(w, "BEGIN");
  // A CASE without ELSE gives NULL, which leaves folders 0 to 89 unarchived.
  must(w, numbers(100) + "INSERT INTO folders(id, name, created_at, updated_at, archived_at) "
                         "SELECT printf('folder-%03d', i), 'Folder ' || i, 1, 1, CASE WHEN i >= 90 THEN 5 END FROM n");
  // Two groups are archived: contexts in the archived folders, and those with i below 110. Of
  // 2,000 contexts the first group has 200 and the second adds 100, as 90 to 99 are in both, which
  // makes 300. Of 1,000 contexts it comes to 100 + 100 = 200, so the lists of unarchived contexts
  // have 1,700 or 800 rows.
  must(w, numbers(contexts) +
              "INSERT INTO contexts(id, title, next_action, last_active_at, created_at, updated_at, folder_id, archived_at) "
              "SELECT printf('ctx-%05d', i), 'Context ' || i, 'next step', i, i, i, printf('folder-%03d', i % 100), "
              "CASE WHEN i % 100 >= 90 OR i < 110 THEN 5 END FROM n");
  // The thoughts go round the contexts in turn: 100,000 over 2,000 is 50 each, 20,000 over 1,000
  // is 20 each. Neither 1,000 nor 2,000 is a multiple of 7, so the thoughts of one context still
  // run through the different kinds.
  must(w, numbers(thoughts) +
              "INSERT INTO entries(id, context_id, kind, body, state, created_at, updated_at) "
              "SELECT printf('seed-%06d', i), printf('ctx-%05d', i % " + std::to_string(contexts) + "), "
              "CASE i % 7 WHEN 0 THEN 'question' WHEN 1 THEN 'action' ELSE 'thought' END, "
              "'seeded thought ' || i || ' with a few words for the index', 'open', i, i FROM n");
  must(w, numbers(5000) + "INSERT INTO captures(id, raw_text, created_at, updated_at, triage_state, triaged_at) "
                          "SELECT printf('task-%05d', i), 'archived task ' || i, i, i, 'dismissed', i FROM n");
  must(w, "COMMIT");
  return vaults.emplace(key, std::move(bv)).first->second.vault;
}

double micros_since(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Sorts the caller's samples in place, so anything that needs their order or number must come
// first or not mind. Of 300 samples p50 is index 150 and p95 index 285.
void report(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  auto at = [&](size_t percent) { return micros[std::min(micros.size() - 1, micros.size() * percent / 100)]; };
  state.counters["p50_us"] = at(50);
  state.counters["p95_us"] = at(95);
}

// Times `read` of the vault of the benchmark's sizes, a failure ending the run.
template <class Read>
void time_list(benchmark::State& state, Read read) {
  // The two arguments of the run are the number of contexts and the number of thoughts, in that
  // order.
  mor::Vault& vault = seeded_vault(state.range(0), state.range(1));
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = Clock::now();
    auto done = read(vault);
    micros.push_back(micros_since(start));
    if (!done) {
      state.SkipWithError(done.error().display().c_str());
      // Leaves the loop at once, before the failed result is used. The sample already taken still
      // goes into the percentiles.
      break;
    }
    benchmark::DoNotOptimize(done);
  }
  report(state, micros);
}

void BM_ContextList(benchmark::State& state) {
  time_list(state, [](mor::Vault& vault) { return mor::list_context_summaries(vault, std::nullopt); });
}

// The floor of context_list: the same statement stepped to its end, no rows kept.
void BM_BareSummaryStatement(benchmark::State& state) {
  mor::Vault& vault = seeded_vault(state.range(0), state.range(1));
  // Built once outside the loop, so a sample holds only getting a reader, looking up the statement
  // and stepping it.
  const std::string sql = mor::context_summary_sql("AND c.archived_at IS NULL", true);
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = Clock::now();
    auto stepped = mor::with_reader(*vault.shared, [&](mor::sql::Connection& conn) -> mor::Status {
      MOR_ASSIGN(auto stmt, conn.cached(sql));
      return stmt.run();
    });
    micros.push_back(micros_since(start));
    if (!stepped) state.SkipWithError(stepped.error().display().c_str());
  }
  report(state, micros);
}

// What the command answers with: the list read, its JSON and the reply's text.
void BM_ContextListReply(benchmark::State& state) {
  time_list(state, [](mor::Vault& vault) -> mor::Result<std::string> {
    // The list is read again inside the sample, so the cost of the JSON and its text is this
    // benchmark's time less that of BM_ContextList at the same sizes.
    MOR_ASSIGN(auto list, mor::list_context_summaries(vault, std::nullopt));
    return mor::dump_compact(mor::serialize_context_summaries(list));
  });
}

// A macro because it stands for a chain of calls after the arrow. Two sizes of each kind make four
// runs for each of the three benchmarks, which keeps their figures comparable pair by pair.
#define LIST_SIZES ArgsProduct({{1000, 2000}, {20000, 100000}})->ArgNames({"contexts", "thoughts"})->Iterations(200)
BENCHMARK(BM_ContextList)->LIST_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSummaryStatement)->LIST_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContextListReply)->LIST_SIZES->Unit(benchmark::kMillisecond);

// Reads SQLite's count of pages written from the connection's cache and sets it back to zero, so
// each call covers the time since the one before.
int64_t pages_written(mor::sql::Connection& conn) {
  int current = 0, highest = 0;
  sqlite3_db_status(conn.raw(), SQLITE_DBSTATUS_CACHE_WRITE, &current, &highest, 1);
  return current;
}

// What one unsettled field save writes, measured once, for the bare commit to match.
int64_t autosave_pages = 0;

void BM_ContextAutosave(benchmark::State& state) {
  mor::Vault& vault = seeded_vault(2000, 100000);
  std::vector<double> micros;
  int64_t n = 0;
  // The result is dropped: the call only clears the pages that seeding wrote, so that the average
  // below is of saves alone.
  pages_written(vault.shared->writer);
  for (auto _ : state) {
    mor::ContextPatch patch;
    // The number makes the text different in each iteration, so every save has a real change to
    // store.
    patch.current_state = "typing, version " + std::to_string(n++);
    auto start = Clock::now();
    auto saved = mor::autosave_context(vault, "ctx-01234", patch, false);
    micros.push_back(micros_since(start));
    if (!saved) state.SkipWithError(saved.error().display().c_str());
  }
  // A whole-number average per save: 1,850 pages over 300 saves would give 6. The lower bound of 1
  // keeps the figure usable when the division comes to zero.
  autosave_pages = std::max<int64_t>(1, pages_written(vault.shared->writer) / static_cast<int64_t>(micros.size()));
  state.counters["pages"] = static_cast<double>(autosave_pages);
  report(state, micros);
}
BENCHMARK(BM_ContextAutosave)->Iterations(300)->Unit(benchmark::kMicrosecond);

// The floor: BEGIN IMMEDIATE, one page-sized row per page the save dirtied, COMMIT.
void BM_BareCommitSamePages(benchmark::State& state) {
  mor::Vault& vault = seeded_vault(2000, 100000);
  auto& w = vault.shared->writer;
  must(w, "CREATE TABLE IF NOT EXISTS bench_pages(id INTEGER PRIMARY KEY, v BLOB) STRICT");
  // Relies on BM_ContextAutosave having run first, which its earlier registration sees to. After a
  // measured 6 pages this gives 5 rows; when a filter leaves the autosave out, the count is still
  // 0 and a single row is written.
  const int64_t rows = std::max<int64_t>(1, autosave_pages - 1);  // the table's own page counts too
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = Clock::now();
    // Held to the end of the iteration, so the transaction on the shared writer connection has no
    // other holder of the mutex inside it.
    std::lock_guard lock(vault.shared->writer_mutex);
    must(w, "BEGIN IMMEDIATE");
    // Rows of 3,000 bytes are too large for two to share a page of 4,096, so at that page size
    // each row dirties a page of its own.
    auto stmt = w.cached("INSERT INTO bench_pages(v) VALUES (zeroblob(3000))");
    for (int64_t i = 0; i < rows; ++i) {
      // Returns the statement to its start before every run, the first included, as it may come
      // from the cache already stepped.
      stmt->reset();
      (void)stmt->run();
    }
    must(w, "COMMIT");
    micros.push_back(micros_since(start));
  }
  report(state, micros);
}
BENCHMARK(BM_BareCommitSamePages)->Iterations(300)->Unit(benchmark::kMicrosecond);

// 1,000 folders: 100 at the top, each with 9 inside; the moved one swaps between two parents.
mor::Vault& folder_vault() {
  // The initialiser of a static runs once, so both folder benchmarks work on the same tree.
  static BenchVault bv = [] {
    BenchVault v = fresh_vault();
    auto& w = v.vault.shared->writer;
    must(w, "BEGIN");
    must(w, numbers(100) + "INSERT INTO folders(id, name, created_at, updated_at) "
                           "SELECT printf('top-%03d', i), 'Top ' || i, 1, 1 FROM n");
    // The parent is i % 100, so sub-000 starts under top-000 and top-050 holds sub-050, sub-150
    // and so on up to sub-850.
    must(w, numbers(900) + "INSERT INTO folders(id, parent_id, name, created_at, updated_at) "
                           "SELECT printf('sub-%03d', i), printf('top-%03d', i % 100), 'Sub ' || i, 1, 1 FROM n");
    // 2,000 over 900 gives the first 200 subfolders three contexts and the rest two. Under top-050
    // that is 2 * 3 + 7 * 2 = 20 contexts.
    must(w, numbers(2000) + "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, folder_id) "
                            "SELECT printf('ctx-%05d', i), 'Context ' || i, i, i, i, printf('sub-%03d', i % 900) FROM n");
    must(w, "COMMIT");
    return v;
  }();
  return bv.vault;
}

void BM_FolderMove(benchmark::State& state) {
  mor::Vault& vault = folder_vault();
  std::vector<double> micros;
  int64_t n = 0;
  for (auto _ : state) {
    // Starts with top-002 and then alternates. As sub-000 begins under top-000, each move really
    // changes the parent.
    const std::string parent = (n++ % 2) ? "top-001" : "top-002";
    auto start = Clock::now();
    auto moved = mor::move_folder(vault, "sub-000", parent);
    micros.push_back(micros_since(start));
    if (!moved) state.SkipWithError(moved.error().display().c_str());
  }
  report(state, micros);
}
BENCHMARK(BM_FolderMove)->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_FolderRestore(benchmark::State& state) {
  mor::Vault& vault = folder_vault();
  std::vector<double> micros;
  for (auto _ : state) {
    // Archiving is the untimed half of the round: it gives the restore something to do, and the
    // restore leaves the folder ready for the next iteration.
    if (!mor::archive_folder(vault, "top-050")) state.SkipWithError("archiving failed");
    auto start = Clock::now();
    auto restored = mor::restore_folder(vault, "top-050");
    micros.push_back(micros_since(start));
    if (!restored) state.SkipWithError(restored.error().display().c_str());
  }
  report(state, micros);
}
BENCHMARK(BM_FolderRestore)->Iterations(300)->Unit(benchmark::kMicrosecond);

// Each iteration deletes a fresh archived folder of N contexts with 20 thoughts each.
void BM_ArchiveDeleteFolder(benchmark::State& state) {
  // Shared by the three sizes, so each run starts with whatever the earlier ones left in the file.
  static BenchVault bv = fresh_vault();
  mor::Vault& vault = bv.vault;
  const int64_t contexts = state.range(0);
  // Static so that it goes on counting across the sizes: three sizes of three iterations use the
  // prefixes r0- to r8-, and no id is used twice.
  static int64_t round = 0;
  for (auto _ : state) {
    const std::string prefix = "r" + std::to_string(round++) + "-";
    auto& w = vault.shared->writer;
    {
      // The inner scope releases the writer mutex before the deletion, which is therefore not
      // called with it held.
      std::lock_guard lock(vault.shared->writer_mutex);
      must(w, "BEGIN");
      must(w, "INSERT INTO folders(id, name, created_at, updated_at, archived_at) VALUES ('" + prefix + "folder', '" +
                  prefix + "', 1, 1, 5)");
      must(w, numbers(contexts) + "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, folder_id, "
                                  "archived_at) SELECT '" + prefix + "' || i, 'Context ' || i, 1, 1, 1, '" + prefix +
                  "folder', 5 FROM n");
      // Whole-number division puts 20 thoughts in each context: i from 0 to 19 go to context 0,
      // and with 250 contexts the last, 4999, goes to 249. The e in the id keeps thoughts apart
      // from contexts in naming.
      must(w, numbers(contexts * 20) + "INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) "
                                       "SELECT '" + prefix + "e' || i, '" + prefix + "' || (i / 20), 'thought', "
                                       "'a thought to delete ' || i, i, i FROM n");
      must(w, "COMMIT");
    }
    auto start = Clock::now();
    auto deleted = mor::delete_archived_folder(vault, prefix + "folder");
    // The library expects seconds here, hence the division. With manual time only the deletion
    // counts and the seeding of each round is left out.
    state.SetIterationTime(micros_since(start) / 1e6);
    if (!deleted || deleted->contexts != static_cast<uint64_t>(contexts)) state.SkipWithError("deletion failed");
  }
  // The rate is contexts times iterations over the total time, and inverting it gives time per
  // context, in seconds. Three deletions of 500 contexts taking 0.3 s together give 0.3 / 1,500 =
  // 0.0002, which is 200 µs.
  state.counters["us_per_context"] = benchmark::Counter(
      static_cast<double>(contexts), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ArchiveDeleteFolder)->Arg(250)->Arg(500)->Arg(1000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ArchiveList(benchmark::State& state) {
  mor::Vault& vault = seeded_vault(2000, 100000);
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = Clock::now();
    // The vault of 2,000 contexts has 10 archived folders, 300 archived contexts and 5,000
    // dismissed tasks for the Archive.
    auto listing = mor::load_archive(vault);
    micros.push_back(micros_since(start));
    if (!listing) state.SkipWithError(listing.error().display().c_str());
    benchmark::DoNotOptimize(listing);
  }
  report(state, micros);
}
BENCHMARK(BM_ArchiveList)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
