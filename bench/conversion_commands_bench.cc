// The conversion dialog's commands on the shared fixture
// (bench/conversion_fixture.h): the preview (the plan in one read transaction
// and its reply), p50 and p95; the start's write, which holds the writer
// lock from BEGIN IMMEDIATE to COMMIT (the plan again, the scope, the rows and
// the read-back); and the conversion list over 1,000 conversions of a vault
// of their own.
#include <benchmark/benchmark.h>

#include "app/commands/conversion_preview_json.h"
#include "bench/bench_vault.h"
#include "bench/conversion_fixture.h"
#include "core/services/conversion/conversion_list.h"
#include "core/services/conversion/preview.h"
#include "core/services/conversion/start_conversion.h"
#include "core/vault/read_tx.h"

namespace mor::bench {
namespace {

// A model of 32,000 tokens within the default caps.
ConnectionLimits fixture_limits() {
  const ConversionFixture& f = conversion_fixture();
  return {.options = f.options,
          .model = "model-a",
          .budget_tokens = 24000,
          .output_tokens = 8000,
          .destination = conversion_destination()};
}

void BM_ConversionPreview(benchmark::State& state) {
  ConversionFixture& f = conversion_fixture();
  const ConnectionLimits limits = fixture_limits();
  size_t reply_bytes = 0;
  timed(state, [&] {
    auto preview = with_read_tx(*f.vault.shared, [&](sql::Connection& conn) -> Result<ConversionPreview> {
      MOR_ASSIGN(auto plan, plan_conversion(conn, limits, limits.destination));
      return build_conversion_preview(plan, limits, limits.destination);
    });
    if (!preview) {
      state.SkipWithError(preview.error().display().c_str());
      return;
    }
    reply_bytes = dump_compact(app::conversion_preview_json(*preview)).size();
  });
  state.counters["reply_bytes"] = static_cast<double>(reply_bytes);
}
BENCHMARK(BM_ConversionPreview)->Unit(benchmark::kMillisecond)->Iterations(40);

// Every start adds a conversion of the whole fixture; the vault grows by its
// scope each time. The WAL is checkpointed in the background, as the program does.
void BM_ConversionStartWrite(benchmark::State& state) {
  ConversionFixture& f = conversion_fixture();
  const ConnectionLimits limits = fixture_limits();
  auto background = upkeep(f.vault, true);
  timed(state, [&] {
    auto started = start_conversion(f.vault, limits);
    if (!started) state.SkipWithError(started.error().display().c_str());
  });
}
BENCHMARK(BM_ConversionStartWrite)->Unit(benchmark::kMillisecond)->Iterations(40);

struct ListFixture {
  testing::TempDir dir;
  Vault vault;
};

// 1,000 conversions of ten contexts in every status, a fifth of them
// proposals, each with a short scope (the list reads only its target).
ListFixture& list_fixture() {
  static ListFixture* made = [] {
    auto* f = new ListFixture;
    auto opened = open_vault(f->dir / "vault", "bench");
    if (!opened) std::abort();
    f->vault = std::move(*opened);
    sql::Connection& db = f->vault.shared->writer;
    must(db, numbers(10) + "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) "
                           "SELECT 'ctx-' || i, 'Context ' || i, 1, 1, 1 FROM n");
    must(db, numbers(1000) +
                 "INSERT INTO exploration_generations(id, context_id, method, scope, status, provider, requested_model, "
                 "title, created_at, updated_at) SELECT printf('gen-%04d', i), 'ctx-' || (i % 10), 'ai:flat@1', "
                 "'{\"v\":2,\"context_id\":\"ctx-' || (i % 10) || '\",\"budget_chars\":96000,\"target\":null,"
                 "\"sources\":[\"ctx-' || (i % 10) || '\"]}', "
                 "CASE i % 7 WHEN 0 THEN 'running' WHEN 1 THEN 'review' WHEN 2 THEN 'applied' WHEN 3 THEN "
                 "'partly_applied' WHEN 4 THEN 'discarded' WHEN 5 THEN 'failed' ELSE 'stopped' END, "
                 "CASE WHEN i % 5 = 0 THEN 'mcp' ELSE 'anthropic' END, 'model-a', 'Draft ' || i, i, i / 3 FROM n");
    return f;
  }();
  return *made;
}

void BM_ConversionList(benchmark::State& state) {
  ListFixture& f = list_fixture();
  const bool all = state.range(0) != 0;
  size_t rows = 0;
  timed(state, [&] {
    auto items = with_read_tx(*f.vault.shared, [&](sql::Connection& conn) { return list_conversions(conn, all); });
    if (!items) {
      state.SkipWithError(items.error().display().c_str());
      return;
    }
    rows = items->size();
    benchmark::DoNotOptimize(dump_compact(app::conversion_list_json(*items)));
  });
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ConversionList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
}  // namespace mor::bench

BENCHMARK_MAIN();
