// The reads a user waits on, each on the varied heavy vault (bench/heavy_vault.h)
// at 10,000 and at 100,000 thoughts: ctx-mid holds 2,000 thoughts in both, so
// its figures show whether a read grows with the vault; ctx-big holds a fifth
// of the vault (2,000 or 20,000), for growth with the context.
//   context_head, stream_filter_counts, stream pages (plain against a bare
//   SELECT of their rows, and filtered), entry_threads of 500 ids,
//   resume_brief, context_list, archive_list
// Run: build/bin/reads_bench --benchmark_format=json
#include <benchmark/benchmark.h>

#include "bench/bench_vault.h"
#include "bench/heavy_vault.h"
#include "core/records/entry.h"
#include "core/services/archive/load_archive.h"
#include "core/services/checkpoints/context_head.h"
#include "core/services/checkpoints/resume_brief.h"
#include "core/services/contexts/context_lists.h"
#include "core/services/stream/entry_threads.h"
#include "core/services/stream/filter_counts.h"
#include "core/services/stream/stream_page.h"

namespace {

using mor::StreamFilter;
using mor::StreamQuery;

const char* context_of(const benchmark::State& state) { return state.range(1) ? "ctx-big" : "ctx-mid"; }
mor::Vault& vault_of(const benchmark::State& state) { return mor::bench::varied_heavy_vault(state.range(0)); }

#define SIZES ArgsProduct({{10000, 100000}, {0, 1}})->ArgNames({"thoughts", "big"})

template <class T>
void check(benchmark::State& state, const mor::Result<T>& r) {
  if (!r) state.SkipWithError(r.error().display().c_str());
}

void BM_ContextHead(benchmark::State& state) {
  mor::Vault& vault = vault_of(state);
  mor::bench::timed(state, [&] { check(state, mor::context_head(vault, context_of(state))); });
}
BENCHMARK(BM_ContextHead)->SIZES->Iterations(100)->Unit(benchmark::kMillisecond);

// The filter counts and the head's other counts, as the head reads them: one pass.
void BM_FilterCounts(benchmark::State& state) {
  mor::Vault& vault = vault_of(state);
  mor::bench::timed(state, [&] {
    check(state, mor::with_reader(*vault.shared, [&](mor::sql::Connection& conn) {
            return mor::read_context_counts(conn, context_of(state));
          }));
  });
}
BENCHMARK(BM_FilterCounts)->SIZES->Iterations(100)->Unit(benchmark::kMillisecond);

enum Narrow { Plain, OpenQuestions, OpenStray, InNotebooks };

StreamQuery page_query(const benchmark::State& state) {
  StreamQuery q{.context_id = context_of(state)};
  if (state.range(2) == OpenQuestions) q.filter = StreamFilter{.questions = mor::QuestionFilter::Open};
  if (state.range(2) == OpenStray) q.filter = StreamFilter{.stray = mor::StrayFilter::Open};
  if (state.range(2) == InNotebooks) q.filter = StreamFilter{.notebooks = true};
  return q;
}

void BM_StreamPage(benchmark::State& state) {
  mor::Vault& vault = vault_of(state);
  const StreamQuery q = page_query(state);
  size_t rows = 0;
  mor::bench::timed(state, [&] {
    auto page = mor::stream_page(vault, q);
    check(state, page);
    if (page) rows = page->entries.size();
  });
  state.counters["thoughts"] = static_cast<double>(rows);
}
BENCHMARK(BM_StreamPage)
    ->ArgsProduct({{10000, 100000}, {0, 1}, {Plain, OpenQuestions, OpenStray, InNotebooks}})
    ->ArgNames({"thoughts", "big", "filter"})
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

// The floor of the plain page: its rows read back by id in one statement.
void BM_BareSelectOfThePage(benchmark::State& state) {
  mor::Vault& vault = vault_of(state);
  auto page = mor::stream_page(vault, StreamQuery{.context_id = context_of(state)});
  if (!page) return state.SkipWithError("no page");
  mor::bench::time_bare_select(state, vault, page->entries);
}
BENCHMARK(BM_BareSelectOfThePage)->SIZES->Iterations(50)->Unit(benchmark::kMillisecond);

// The same with the bare SELECTs of the page's highlights, notebooks and links.
void BM_BareSelectsOfThePageAndItsMarks(benchmark::State& state) {
  mor::Vault& vault = vault_of(state);
  auto page = mor::stream_page(vault, StreamQuery{.context_id = context_of(state)});
  if (!page) return state.SkipWithError("no page");
  mor::bench::time_bare_selects_with_marks(state, vault, page->entries);
}
BENCHMARK(BM_BareSelectsOfThePageAndItsMarks)->SIZES->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_EntryThreads500(benchmark::State& state) {
  mor::Vault& vault = vault_of(state);
  std::vector<std::string> ids;
  for (int i = 0; i < 500; ++i) ids.push_back(std::string(context_of(state)) + "-c" + std::to_string(i * 2));
  mor::bench::timed(state, [&] { check(state, mor::entry_threads(vault, ids)); });
}
BENCHMARK(BM_EntryThreads500)->SIZES->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_ResumeBrief(benchmark::State& state) {
  mor::Vault& vault = vault_of(state);
  mor::bench::timed(state, [&] { check(state, mor::build_resume_brief(vault, context_of(state))); });
}
BENCHMARK(BM_ResumeBrief)->SIZES->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_ContextList(benchmark::State& state) {
  mor::Vault& vault = mor::bench::varied_heavy_vault(state.range(0));
  mor::bench::timed(state, [&] { check(state, mor::list_context_summaries(vault, std::nullopt)); });
}
BENCHMARK(BM_ContextList)->Arg(10000)->Arg(100000)->ArgName("thoughts")->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_ArchiveList(benchmark::State& state) {
  mor::Vault& vault = mor::bench::varied_heavy_vault(state.range(0));
  mor::bench::timed(state, [&] { check(state, mor::load_archive(vault)); });
}
BENCHMARK(BM_ArchiveList)->Arg(10000)->Arg(100000)->ArgName("thoughts")->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
