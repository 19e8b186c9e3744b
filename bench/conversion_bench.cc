// Conversion material on the shared fixture (bench/conversion_fixture.h).
// Timed: the selection with the measuring of every line; reading and writing
// its scope beside the JSON library's own parse and dump of the same text;
// the check for missing sources.
#include <benchmark/benchmark.h>

#include "bench/bench_vault.h"
#include "bench/conversion_fixture.h"
#include "core/base/json.h"
#include "core/services/conversion/checks.h"
#include "core/services/conversion/render.h"
#include "core/services/conversion/selection.h"
#include "core/vault/read_tx.h"

namespace mor::bench {
namespace {

Destination destination() { return conversion_destination(); }

// Selecting and rendering share one read transaction, so the units are rendered against the same
// state of the vault that chose them. The returned sum covers the context unit and then the
// selected units. chars is overwritten by each successful pass, so the counter reports the last
// one, not a total over the iterations.
void BM_SelectAndMeasureEveryLine(benchmark::State& state) {
  ConversionFixture& f = conversion_fixture();
  uint64_t chars = 0;
  timed(state, [&] {
    auto measured = with_read_tx(*f.vault.shared, [&](sql::Connection& conn) -> Result<uint64_t> {
      AnswerMap answers;
      MOR_ASSIGN(MaterialSelection s, select_material(conn, "origin", destination(), f.options, answers));
      MOR_ASSIGN(std::string context_text, render_context_unit(conn, s.items, s.context_unit.lines, 6000));
      uint64_t total = context_text.size();
      for (const Unit& unit : s.units) {
        MOR_ASSIGN(std::string text, render_context_unit(conn, s.items, unit.lines, 6000));
        total += text.size();
      }
      return total;
    });
    if (!measured) state.SkipWithError(measured.error().display().c_str());
    else chars = *measured;
  });
  state.counters["material_bytes"] = static_cast<double>(chars);
}
BENCHMARK(BM_SelectAndMeasureEveryLine)->Unit(benchmark::kMillisecond)->Iterations(30);

// Reads the row "gen" that the fixture stored. scope_bytes is the length of the text in that row,
// the same text BM_JsonParseOfTheScope parses, so the two times can be set side by side.
void BM_GetGeneration(benchmark::State& state) {
  ConversionFixture& f = conversion_fixture();
  for (auto _ : state) {
    auto g = with_reader(*f.vault.shared, [](sql::Connection& c) { return get_generation(c, "gen"); });
    if (!g) state.SkipWithError(g.error().display().c_str());
    benchmark::DoNotOptimize(g);
  }
  state.counters["scope_bytes"] = static_cast<double>(f.scope_text.size());
}
BENCHMARK(BM_GetGeneration)->Unit(benchmark::kMillisecond);

void BM_JsonParseOfTheScope(benchmark::State& state) {
  ConversionFixture& f = conversion_fixture();
  for (auto _ : state) benchmark::DoNotOptimize(Json::parse(f.scope_text));
}
BENCHMARK(BM_JsonParseOfTheScope)->Unit(benchmark::kMillisecond);

// Writes the scope that the fixture read back from its row, the counterpart of the plain dump
// below.
void BM_ScopeToJson(benchmark::State& state) {
  ConversionFixture& f = conversion_fixture();
  for (auto _ : state) benchmark::DoNotOptimize(scope_to_json(f.generation.scope));
}
BENCHMARK(BM_ScopeToJson)->Unit(benchmark::kMillisecond);

void BM_JsonDumpOfTheScope(benchmark::State& state) {
  ConversionFixture& f = conversion_fixture();
  // Parsed once before the loop, so the timed part holds the dump alone.
  Json parsed = Json::parse(f.scope_text);
  for (auto _ : state) benchmark::DoNotOptimize(parsed.dump());
}
BENCHMARK(BM_JsonDumpOfTheScope)->Unit(benchmark::kMillisecond);

void BM_CountMissingSources(benchmark::State& state) {
  ConversionFixture& f = conversion_fixture();
  // A copy, because the resize below would otherwise shorten the scope that the other benchmarks
  // of this run share.
  Generation g = f.generation;
  // The minimum keeps resize from padding a smaller scope with empty items: 7,000 items are cut to
  // 6,000, while 500 stay 500.
  g.scope.items.resize(std::min<size_t>(g.scope.items.size(), 6000));
  timed(state, [&] {
    auto missing = with_reader(*f.vault.shared, [&](sql::Connection& c) { return count_missing_sources(c, g); });
    // A failed read and a count above zero both skip the run. The count is looked at once the read
    // has succeeded, since the first test short-circuits.
    if (!missing || *missing) state.SkipWithError("the sources should all be there");
  });
  state.counters["items"] = static_cast<double>(g.scope.items.size());
}
BENCHMARK(BM_CountMissingSources)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
}  // namespace mor::bench

BENCHMARK_MAIN();
