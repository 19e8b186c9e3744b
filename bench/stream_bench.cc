// The stream read on a heavy user's vault (bench/heavy_vault.h): a page of the
// big context at the latest, around, before and oldest positions, plain and
// filtered, against one bare SELECT of the same page's rows by id; whole
// threads for 500 ids; the filter counts; and the same page in a vault of
// 1,000 thoughts and filtered pages of a 2,000-thought context, for growth.
// The plans of the page's statements are printed once to standard error.
// Run: build/bin/stream_bench --benchmark_format=json
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "bench/bench_vault.h"
#include "bench/heavy_vault.h"
#include "core/records/entry.h"
#include "core/services/stream/entry_threads.h"
#include "core/services/stream/filter_counts.h"
#include "core/services/stream/stream_cursor.h"
#include "core/services/stream/stream_page.h"

namespace {

using Clock = std::chrono::steady_clock;
using mor::StreamFilter;
using mor::StreamQuery;

enum Mode { Latest, Around, Before, Oldest };
enum Narrow { Plain, OpenQuestions, OpenStray, InNotebooks };

StreamQuery query_for(const std::string& context, int mode, int narrow) {
  StreamQuery q{.context_id = context};
  // The middle of the big context's roots.
  const std::string middle = mor::stream_cursor(1'000'000 + 3000 * 1000, context + "-r3000");
  if (mode == Around) q.around = middle;
  if (mode == Before) q.before = middle;
  if (mode == Oldest) q.oldest = true;
  if (narrow == OpenQuestions) q.filter = StreamFilter{.questions = mor::QuestionFilter::Open};
  if (narrow == OpenStray) q.filter = StreamFilter{.stray = mor::StrayFilter::Open};
  if (narrow == InNotebooks) q.filter = StreamFilter{.notebooks = true};
  return q;
}

void print_plans_once(mor::Vault& vault) {
  static bool printed = false;
  if (printed) return;
  printed = true;
  mor::sql::Connection& conn = vault.shared->reader ? *vault.shared->reader : vault.shared->writer;
  static std::vector<std::string> seen;
  sqlite3_trace_v2(conn.raw(), SQLITE_TRACE_STMT, [](unsigned, void*, void* stmt, void*) {
    if (const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt))) seen.emplace_back(sql);
    return 0;
  }, nullptr);
  (void)mor::stream_page(vault, query_for("ctx-big", Latest, OpenQuestions));
  sqlite3_trace_v2(conn.raw(), 0, nullptr, nullptr);
  std::vector<std::string> planned;
  for (const std::string& sql : seen) {
    if (!sql.starts_with("SELECT") && !sql.starts_with("WITH")) continue;
    if (std::find(planned.begin(), planned.end(), sql) != planned.end()) continue;
    planned.push_back(sql);
    auto stmt = conn.prepare("EXPLAIN QUERY PLAN " + sql);
    if (!stmt) continue;
    std::fprintf(stderr, "plan of %.80s…\n", sql.c_str());
    while (*stmt->step()) std::fprintf(stderr, "  %s\n", stmt->text(3)->c_str());
  }
}

void BM_StreamPage(benchmark::State& state) {
  mor::Vault& vault = mor::bench::heavy_vault();
  print_plans_once(vault);
  const StreamQuery q = query_for("ctx-big", static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  size_t rows = 0;
  mor::bench::timed(state, [&] {
    auto page = mor::stream_page(vault, q);
    if (!page) state.SkipWithError(page.error().display().c_str());
    else rows = page->entries.size();
  });
  state.counters["thoughts"] = static_cast<double>(rows);
}
BENCHMARK(BM_StreamPage)
    ->ArgsProduct({{Latest, Around, Before, Oldest}, {Plain, OpenQuestions, OpenStray, InNotebooks}})
    ->ArgNames({"mode", "filter"})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// The floor: the rows of the same page read back by id in one statement.
void BM_BareSelectOfThePage(benchmark::State& state) {
  mor::Vault& vault = mor::bench::heavy_vault();
  auto page = mor::stream_page(vault, query_for("ctx-big", static_cast<int>(state.range(0)), Plain));
  if (!page) return state.SkipWithError("no page");
  mor::bench::time_bare_select(state, vault, page->entries);
}
BENCHMARK(BM_BareSelectOfThePage)->DenseRange(Latest, Oldest)->ArgName("mode")->Iterations(50)->Unit(benchmark::kMillisecond);

// The same with the bare SELECTs of the page's highlights, notebooks and links.
void BM_BareSelectsOfThePageAndItsMarks(benchmark::State& state) {
  mor::Vault& vault = mor::bench::heavy_vault();
  auto page = mor::stream_page(vault, query_for("ctx-big", static_cast<int>(state.range(0)), Plain));
  if (!page) return state.SkipWithError("no page");
  mor::bench::time_bare_selects_with_marks(state, vault, page->entries);
}
BENCHMARK(BM_BareSelectsOfThePageAndItsMarks)->DenseRange(Latest, Oldest)->ArgName("mode")->Iterations(50)->Unit(benchmark::kMillisecond);

// The same unfiltered page where the whole vault is 1,000 thoughts.
void BM_StreamPageSmallVault(benchmark::State& state) {
  mor::Vault& vault = mor::bench::small_vault(1000);
  const StreamQuery q = query_for("ctx-small", Latest, Plain);
  mor::bench::timed(state, [&] { benchmark::DoNotOptimize(mor::stream_page(vault, q)); });
}
BENCHMARK(BM_StreamPageSmallVault)->Iterations(50)->Unit(benchmark::kMillisecond);

// Filtered pages and counts of the 2,000-thought context, to set beside the 20,000 one.
void BM_FilteredByContextSize(benchmark::State& state) {
  mor::Vault& vault = mor::bench::heavy_vault();
  const std::string context = state.range(0) == 2000 ? "ctx-mid" : "ctx-big";
  const StreamQuery q = query_for(context, Latest, static_cast<int>(state.range(1)));
  mor::bench::timed(state, [&] { benchmark::DoNotOptimize(mor::stream_page(vault, q)); });
}
BENCHMARK(BM_FilteredByContextSize)
    ->ArgsProduct({{2000, 20000}, {OpenQuestions, OpenStray, InNotebooks}})
    ->ArgNames({"thoughts", "filter"})
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

void BM_EntryThreads500(benchmark::State& state) {
  mor::Vault& vault = mor::bench::heavy_vault();
  std::vector<std::string> ids;
  for (int i = 0; i < 500; ++i) ids.push_back("ctx-big-c" + std::to_string(i * 20));
  size_t threads = 0;
  mor::bench::timed(state, [&] {
    auto reply = mor::entry_threads(vault, ids);
    if (!reply) state.SkipWithError(reply.error().display().c_str());
    else threads = reply->threads.size();
  });
  state.counters["threads"] = static_cast<double>(threads);
}
BENCHMARK(BM_EntryThreads500)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_FilterCounts(benchmark::State& state) {
  mor::Vault& vault = mor::bench::heavy_vault();
  const std::string context = state.range(0) == 2000 ? "ctx-mid" : "ctx-big";
  mor::bench::timed(state, [&] {
    // As the head reads them: one pass.
    mor::with_reader(*vault.shared, [&](mor::sql::Connection& conn) {
      auto counts = mor::read_context_counts(conn, context);
      if (!counts) state.SkipWithError(counts.error().display().c_str());
    });
  });
}
BENCHMARK(BM_FilterCounts)->Arg(2000)->Arg(20000)->ArgName("thoughts")->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
