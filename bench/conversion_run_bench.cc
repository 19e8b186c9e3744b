// A conversion's run and its requests, with an in-process provider that
// answers at once, so what is timed is the run's own work:
//
//   BM_ReplyInPieces/4, /65536   a 4 MiB reply read through the attempts in
//                      pieces of that many bytes, the key looked for after
//                      every piece: CPU of the 4-byte pieces at most 3 times
//                      that of the 64 KiB pieces, and under 2 s
//   BM_FlatRun         a whole flat conversion of a context of 200 thoughts
//                      through the gateway, the reply of 20 KB given at once:
//                      target under 50 ms (the provider takes no time of its own)
//   BM_StepLockHold    the writer lock each step and each end holds over a
//                      hierarchical conversion of 300 long thoughts, answered
//                      at once: target p95 under 50 ms (counters p95_us …)
//   BM_ResumeReusing   the first step of a conversion whose maps were all
//                      answered before (100 or more reused in one step): target
//                      under 500 ms of writer lock in all (counter reused: requests per step)
//   BM_WalOfSaves      the saves of a 4 MiB reply streamed evenly over 890 s,
//                      one every save_interval of the whole text so far:
//                      reports the bytes they write (counters saves, wal_bytes)
//
// Run: build/bin/conversion_run_bench --benchmark_format=json
#include <benchmark/benchmark.h>

#include <asio/thread_pool.hpp>

#include <condition_variable>
#include <mutex>

#include "ai/conversion/request_attempts.h"
#include "ai/conversion/run_conversion.h"
#include "ai/conversion/run_step.h"
#include "ai/gateway/gateway_runs.h"
#include "ai/keys/stored_key.h"
#include "ai/testing/memory_key_store.h"
#include "ai/testing/run_async.h"
#include "ai/testing/scripted_provider.h"
#include "bench/bench_vault.h"
#include "core/services/conversion/chunks.h"
#include "core/services/conversion/plan.h"
#include "core/services/conversion/scope.h"
#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"

namespace mor::bench {
namespace {

using namespace std::chrono_literals;
using ai::testing::ScriptedAnswer;
using ai::testing::ScriptedItem;

Destination destination() {
  return {"conn-1", "anthropic", "https://models.example/v1", "https://models.example", false, Reach::Remote};
}

void BM_ReplyInPieces(benchmark::State& state) {
  const auto piece = static_cast<size_t>(state.range(0));
  constexpr size_t kReply = 4 * 1024 * 1024 - 16;
  std::vector<ScriptedItem> items;
  for (size_t at = 0; at < kReply; at += piece)
    items.push_back({0s, ai::Text{std::string(std::min(piece, kReply - at), static_cast<char>('a' + at % 26))}});
  items.push_back({0s, ai::Stop{"end_turn", false}});
  asio::thread_pool pool(1);
  auto keys = std::make_shared<ai::testing::MemoryKeyStore>();
  keys->put(ai::key_account("conn-1"),
            std::string(ai::stored_key_text("https://models.example", "k-lantern-5512", false).view()));
  ai::RequestSettings settings;
  ai::RunReports reports{"g1", [](const ai::RunProgress&) {}};
  for (auto _ : state) {
    state.PauseTiming();  // the script is made outside the time
    ai::testing::ScriptedProvider provider(ai::steady_run_clock(), {ScriptedAnswer{0s, std::nullopt, items}}, true);
    state.ResumeTiming();
    ai::AttemptServices services{keys.get(),
                                 &settings,
                                 &ai::steady_run_clock(),
                                 &provider,
                                 std::nullopt,
                                 {},
                                 [](std::string_view, std::optional<std::string_view>) { return Result<bool>(true); },
                                 &reports};
    ai::PreparedRequest request{"r1", ChunkStage::Write, destination(), "model-a", "system", "user", 64};
    auto result = ai::testing::run_async(pool.get_executor(), ai::run_request_attempts(request, services));
    if (result.outcome.kind != ai::OutcomeKind::Complete || result.reply.text.size() != kReply)
      state.SkipWithError("the reply did not complete");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kReply));
}
BENCHMARK(BM_ReplyInPieces)->Arg(4)->Arg(65536)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// A vault with one context of the thoughts `thoughts_sql` inserts, AI on and
// the destination allowed, and a running conversion's scope planned for the
// budget, quoted for SQL.
struct RunFixture {
  mor::testing::TempDir dir;
  Vault vault;
  std::string scope_json;
  int64_t next = 0;
};

RunFixture* make_fixture(const std::string& thoughts_sql, uint32_t budget_tokens, uint32_t output_tokens) {
  auto* f = new RunFixture;
  auto opened = open_vault(f->dir.path() / "vault", "bench");
  if (!opened) std::abort();
  f->vault = std::move(*opened);
  sql::Connection& db = f->vault.shared->writer;
  must(db, "INSERT INTO contexts(id, title, description, last_active_at, created_at, updated_at) VALUES "
           "('ctx', 'Lighthouse keeping', 'What the keepers log.', 1, 1, 1)");
  must(db, "INSERT INTO context_ai_policy(context_id, enabled, created_at, updated_at) VALUES ('ctx', 1, 1, 1)");
  must(db, "INSERT INTO context_ai_grants(id, context_id, connection_id, provider, endpoint, endpoint_reach, reach, "
           "network_confirmed, created_at, updated_at) VALUES ('grant', 'ctx', 'conn-1', 'anthropic', "
           "'https://models.example', 'remote', 'remote', 1, 1, 1)");
  must(db, thoughts_sql);
  ConnectionLimits limits{.options = ConversionOptions{.context_id = "ctx"},
                          .model = "model-a",
                          .budget_tokens = budget_tokens,
                          .output_tokens = output_tokens,
                          .destination = destination()};
  auto plan = plan_conversion(db, limits, destination());
  if (!plan) std::abort();
  Scope scope;
  scope.context_id = "ctx";
  scope.budget_chars = plan->budget_chars;
  scope.output_tokens = output_tokens;
  scope.item_cap = plan->item_cap;
  scope.hierarchical = plan->hierarchical;
  scope.items = plan->material.items;
  scope.context_unit = plan->material.context_unit;
  scope.units = plan->units;
  scope.maps = plan->maps;
  scope.contexts = {{"ctx", Standing::Converted}};
  scope.sources = plan->material.sources;
  const std::string stored = scope_to_json(scope).value();
  for (char c : stored) f->scope_json += c == '\'' ? std::string("''") : std::string(1, c);
  return f;
}

// A new running conversion of the fixture's scope.
std::string new_conversion(RunFixture& f) {
  const std::string id = "g-" + std::to_string(f.next++);
  must(f.vault.shared->writer,
       "INSERT INTO exploration_generations(id, context_id, method, prompt_version, scope, status, connection_id, "
       "provider, endpoint, reach, requested_model, created_at, updated_at, rev) VALUES ('" + id +
           "', 'ctx', 'ai:flat@1', 'convert@3', '" + f.scope_json +
           "', 'running', 'conn-1', 'anthropic', 'https://models.example', 'remote', 'model-a', 1, 1, 1)");
  return id;
}

RunFixture& flat_fixture() {
  static RunFixture* made = make_fixture(
      numbers(200) + "INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) "
                     "SELECT printf('e-%04d', i), 'ctx', 'thought', 'The lamp was trimmed at dusk, entry ' || i, "
                     "1 + i, 1 + i FROM n",
      100000, 8000);
  return *made;
}

RunFixture& hierarchical_fixture() {
  static RunFixture* made = make_fixture(
      numbers(300) + "INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) "
                     "SELECT printf('e-%04d', i), 'ctx', 'thought', 'Gauge reading ' || i || ': ' || "
                     "replace(printf('%.900c', 'x'), 'x', char(97 + i % 26)), 1 + i, 1 + i FROM n",
      1400, 100);
  return *made;
}

void BM_FlatRun(benchmark::State& state) {
  RunFixture& f = flat_fixture();
  std::string reply = "# Lighthouse log\n";
  for (int i = 0; reply.size() < 20000; ++i)
    reply += "## Watch " + std::to_string(i) + " [t1]\nThe lamp was trimmed at dusk and the glass cleaned.\n";
  asio::thread_pool pool(2);
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool reviewed = false;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string id = new_conversion(f);
    auto provider = std::make_shared<ai::testing::ScriptedProvider>(
        ai::steady_run_clock(),
        std::vector<ScriptedAnswer>{ScriptedAnswer{0s, std::nullopt, {{0s, ai::Text{reply}}, {0s, ai::Stop{"end_turn", false}}}}},
        false, "anthropic");
    done = false;
    auto gateway = ai::start_gateway({pool.get_executor(), {provider}, f.vault,
                                      std::make_shared<ai::testing::MemoryKeyStore>(),
                                      [&](const ai::RunProgress& progress) {
                                        const auto* end = std::get_if<ai::ProgressFinished>(&progress.kind);
                                        if (!end) return;
                                        std::lock_guard lock(mutex);
                                        reviewed = end->status == ConversionStatus::Review;
                                        done = true;
                                        finished.notify_all();
                                      },
                                      std::nullopt, ai::conversion_steps()});
    state.ResumeTiming();
    if (!ai::start_conversion_run(gateway, id, destination())) state.SkipWithError("the run did not start");
    std::unique_lock lock(mutex);
    finished.wait(lock, [&] { return done; });
    lock.unlock();
    if (!reviewed) state.SkipWithError("the conversion did not reach review");
    state.PauseTiming();
    ai::close_gateway(*gateway);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FlatRun)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every request of the conversion answered at once, each step and end timed (µs); false when it went wrong.
bool answer_all(const Vault& vault, const std::string& id, std::vector<double>& micros, std::string_view map_reply) {
  for (;;) {
    auto began = std::chrono::steady_clock::now();
    auto step = ai::take_step(vault, id, destination());
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began).count());
    if (!step) return false;
    if (auto* finished = std::get_if<ai::StepFinished>(&*step)) return finished->status == ConversionStatus::Review;
    const auto& request = std::get<ai::PreparedRequest>(*step);
    ai::AttemptsResult result;
    result.outcome = ai::RequestOutcome{ai::OutcomeKind::Complete, "end_turn", {}};
    result.reply.text = request.stage == ChunkStage::Write ? "# Tides\n## Readings [t1]\nThe gauge rose.\n"
                                                           : std::string(map_reply);
    began = std::chrono::steady_clock::now();
    auto ended = ai::record_end(vault, request, result, ai::OutcomeRecord{ChunkStatus::Complete, "end_turn", ""});
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began).count());
    if (!ended) return false;
    if (*ended != ConversionStatus::Running) return *ended == ConversionStatus::Review;
  }
}

void BM_StepLockHold(benchmark::State& state) {
  RunFixture& f = hierarchical_fixture();
  std::vector<double> micros;
  for (auto _ : state) {
    // A reply of its own for each conversion, so that nothing is reused.
    if (!answer_all(f.vault, new_conversion(f), micros, "Readings of run " + std::to_string(f.next) + " [t1]."))
      state.SkipWithError("the conversion did not reach review");
  }
  report_percentiles(state, micros);
}
BENCHMARK(BM_StepLockHold)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ResumeReusing(benchmark::State& state) {
  RunFixture& f = hierarchical_fixture();
  std::vector<double> first;
  if (!answer_all(f.vault, new_conversion(f), first, "Readings kept [t1].")) {
    state.SkipWithError("the first conversion did not reach review");
    return;
  }
  std::string id;
  for (auto _ : state) {
    state.PauseTiming();
    id = new_conversion(f);
    state.ResumeTiming();
    auto step = ai::take_step(f.vault, id, destination());  // every map reused, the next request recorded
    if (!step || !std::holds_alternative<ai::PreparedRequest>(*step)) state.SkipWithError("the step did not plan");
  }
  state.counters["reused"] = static_cast<double>(mor::testing::query_int(
      f.vault.shared->writer,
      "SELECT COUNT(*) FROM synthesis_chunks WHERE stop_reason = 'reused' AND generation_id = '" + id + "'"));
}
BENCHMARK(BM_ResumeReusing)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WalOfSaves(benchmark::State& state) {
  RunFixture& f = flat_fixture();
  constexpr int64_t kSeconds = 890;
  constexpr size_t kReply = 4 * 1024 * 1024;
  const auto interval = ai::RequestSettings{}.save_interval.count();
  const std::string reply(kReply, 'w');
  for (auto _ : state) {
    state.PauseTiming();
    const std::string id = new_conversion(f);
    const std::string chunk = id + "-write";
    must(f.vault.shared->writer,
         "INSERT INTO synthesis_chunks(id, generation_id, stage, level, ordinal, attempt, input_hash, members, status, "
         "created_at, updated_at) VALUES ('" + chunk + "', '" + id + "', 'write', 0, 0, 1, 'h', '{}', 'streaming', 1, 1)");
    pages_written(f.vault.shared->writer);
    state.ResumeTiming();
    // The saves a steady reply gets: one each save_interval, each of the whole text so far.
    int64_t saves = 0;
    for (int64_t at = interval; at < kSeconds; at += interval, ++saves) {
      const size_t length = kReply * static_cast<size_t>(at) / static_cast<size_t>(kSeconds);
      if (!save_chunk_output(f.vault, chunk, std::string_view(reply).substr(0, length), std::nullopt))
        state.SkipWithError("a save failed");
    }
    state.PauseTiming();
    const int64_t page = mor::testing::query_int(f.vault.shared->writer, "PRAGMA page_size");
    state.counters["saves"] = static_cast<double>(saves);
    state.counters["wal_bytes"] = static_cast<double>(pages_written(f.vault.shared->writer) * page);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WalOfSaves)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace mor::bench

BENCHMARK_MAIN();
