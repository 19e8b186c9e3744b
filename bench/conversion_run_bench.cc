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
//
// Run: build/bin/conversion_run_bench --benchmark_format=json
#include <benchmark/benchmark.h>

#include <asio/thread_pool.hpp>

#include <condition_variable>
#include <mutex>

#include "ai/conversion/request_attempts.h"
#include "ai/conversion/run_conversion.h"
#include "ai/gateway/gateway_runs.h"
#include "ai/keys/stored_key.h"
#include "ai/testing/memory_key_store.h"
#include "ai/testing/run_async.h"
#include "ai/testing/scripted_provider.h"
#include "bench/bench_vault.h"
#include "core/services/conversion/plan.h"
#include "core/services/conversion/scope.h"
#include "core/testing/temp_dir.h"

namespace mor::bench {
namespace {

using namespace std::chrono_literals;
using ai::testing::ScriptedAnswer;
using ai::testing::ScriptedItem;

// The connection id, provider and endpoint match the grant written in flat_fixture(), and conn-1
// is also the account under which BM_ReplyInPieces stores its key.
Destination destination() {
  return {"conn-1", "anthropic", "https://models.example/v1", "https://models.example", false, Reach::Remote};
}

// The reply is cut into pieces before the loop, so building the list is not timed, though handing
// it to a new provider is. Both arguments carry the same number of bytes, and what differs is how
// many pieces they arrive in.
void BM_ReplyInPieces(benchmark::State& state) {
  const auto piece = static_cast<size_t>(state.range(0));
  // 4,194,288 bytes: 1,048,572 pieces of 4 bytes, or 64 pieces of 64 KiB, the last of them 16
  // bytes short.
  constexpr size_t kReply = 4 * 1024 * 1024 - 16;
  std::vector<ScriptedItem> items;
  // The minimum trims the last piece to what is left. Each piece repeats one letter picked by its
  // offset: with 4-byte pieces the offsets 0, 4 and 8 give a, e and i.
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
    // Made anew for each iteration, because its script holds a single answer.
    ai::testing::ScriptedProvider provider(ai::steady_run_clock(), {ScriptedAnswer{0s, std::nullopt, items}}, true);
    // The services point at locals of this function and of this iteration, so these must live
    // until run_async has returned the result.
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
    // The length is checked beside the outcome, so a run that reports completion but lost or
    // doubled a piece does not pass as a good timing.
    if (result.outcome.kind != ai::OutcomeKind::Complete || result.reply.text.size() != kReply)
      state.SkipWithError("the reply did not complete");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kReply));
}
// The requests run on the pool's thread, so CPU time is measured for the whole process; the
// calling thread's own time would leave that work out. The wall clock decides how many iterations
// are run.
BENCHMARK(BM_ReplyInPieces)->Arg(4)->Arg(65536)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

struct FlatFixture {
  mor::testing::TempDir dir;
  Vault vault;
  Scope scope;
};

// Plans a conversion of one small context and copies the plan into a scope, which BM_FlatRun
// stores again for each of its runs. Like the shared fixture, it is made once and never deleted.
FlatFixture& flat_fixture() {
  static FlatFixture* made = [] {
    auto* f = new FlatFixture;
    auto opened = open_vault(f->dir.path() / "vault", "bench");
    if (!opened) std::abort();
    f->vault = std::move(*opened);
    sql::Connection& db = f->vault.shared->writer;
    must(db, "INSERT INTO contexts(id, title, description, last_active_at, created_at, updated_at) VALUES "
             "('ctx', 'Lighthouse keeping', 'What the keepers log.', 1, 1, 1)");
    // The policy and the grant go together: the first enables AI for the context, the second names
    // the destination it may use.
    must(db, "INSERT INTO context_ai_policy(context_id, enabled, created_at, updated_at) VALUES ('ctx', 1, 1, 1)");
    must(db, "INSERT INTO context_ai_grants(id, context_id, connection_id, provider, endpoint, endpoint_reach, reach, "
             "network_confirmed, created_at, updated_at) VALUES ('grant', 'ctx', 'conn-1', 'anthropic', "
             "'https://models.example', 'remote', 'remote', 1, 1, 1)");
    must(db, numbers(200) + "INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) "
                            "SELECT printf('e-%04d', i), 'ctx', 'thought', 'The lamp was trimmed at dusk, entry ' || i, "
                            "1 + i, 1 + i FROM n");
    ConnectionLimits limits{.options = ConversionOptions{.context_id = "ctx"},
                            .model = "model-a",
                            .budget_tokens = 100000,
                            .output_tokens = 8000,
                            .destination = destination()};
    auto plan = plan_conversion(db, limits, destination());
    // A hierarchical plan would not be the flat run this benchmark times, for which the provider
    // is scripted with one answer, so the fixture stops here if the budget no longer holds the
    // material in one piece.
    if (!plan || plan->hierarchical) std::abort();
    f->scope.context_id = "ctx";
    f->scope.budget_chars = plan->budget_chars;
    // The same figure as output_tokens in the limits above; keep the two equal, so that the scope
    // agrees with the plan it came from.
    f->scope.output_tokens = 8000;
    f->scope.item_cap = plan->item_cap;
    f->scope.items = plan->material.items;
    f->scope.context_unit = plan->material.context_unit;
    f->scope.units = plan->units;
    f->scope.contexts = {{"ctx", Standing::Converted}};
    f->scope.sources = plan->material.sources;
    return f;
  }();
  return *made;
}

// Each iteration stores a new running conversion, opens a gateway for it and closes that gateway
// again, all with the clock paused. Timed is the stretch from start_conversion_run until the
// finishing report wakes this thread.
void BM_FlatRun(benchmark::State& state) {
  FlatFixture& f = flat_fixture();
  std::string reply = "# Lighthouse log\n";
  // The size is tested before a section is added, so the reply ends at the first section that
  // reaches 20,000 bytes and runs over by less than one section, about 70 bytes.
  for (int i = 0; reply.size() < 20000; ++i)
    reply += "## Watch " + std::to_string(i) + " [t1]\nThe lamp was trimmed at dusk and the glass cleaned.\n";
  asio::thread_pool pool(2);
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool reviewed = false;
  const std::string stored = scope_to_json(f.scope).value();
  std::string scope_json;
  // Doubles the single quotes so that the JSON can stand inside an SQL string literal: keeper's
  // becomes keeper''s. It is done once, before the loop, as the scope is the same for all the
  // rows.
  for (char c : stored) scope_json += c == '\'' ? std::string("''") : std::string(1, c);
  static int64_t n = 0;  // the benchmark calls this more than once on the same vault
  for (auto _ : state) {
    state.PauseTiming();
    const std::string id = "g-" + std::to_string(n++);
    // The row has to be there, with status running, before the run is started, since the run is
    // given nothing but its id and the destination.
    must(f.vault.shared->writer,
         "INSERT INTO exploration_generations(id, context_id, method, prompt_version, scope, status, connection_id, "
         "provider, endpoint, reach, requested_model, created_at, updated_at, rev) VALUES ('" + id +
             "', 'ctx', 'ai:flat@1', 'convert@3', '" + scope_json + "'" +
             ", 'running', 'conn-1', 'anthropic', 'https://models.example', 'remote', 'model-a', 1, 1, 1)");
    auto provider = std::make_shared<ai::testing::ScriptedProvider>(
        ai::steady_run_clock(),
        std::vector<ScriptedAnswer>{ScriptedAnswer{0s, std::nullopt, {{0s, ai::Text{reply}}, {0s, ai::Stop{"end_turn", false}}}}},
        false, "anthropic");
    // Reset before the new gateway exists, so a report from this run cannot be wiped out. reviewed
    // needs no reset, because the callback sets it before done.
    done = false;
    auto gateway = ai::start_gateway({pool.get_executor(), {provider}, f.vault,
                                      std::make_shared<ai::testing::MemoryKeyStore>(),
                                      [&](const ai::RunProgress& progress) {
                                        const auto* end = std::get_if<ai::ProgressFinished>(&progress.kind);
                                        // Reports of other kinds are passed over; the one that
                                        // ends the run carries its status.
                                        if (!end) return;
                                        // The callback comes from the gateway's side while the
                                        // benchmark thread waits, so both flags change under the
                                        // mutex that the wait holds when it tests done.
                                        std::lock_guard lock(mutex);
                                        reviewed = end->status == ConversionStatus::Review;
                                        done = true;
                                        finished.notify_all();
                                      },
                                      std::nullopt, ai::conversion_steps()});
    state.ResumeTiming();
    if (!ai::start_conversion_run(gateway, id, destination())) state.SkipWithError("the run did not start");
    std::unique_lock lock(mutex);
    // The predicate covers a run that finished before this thread got here, whose notification
    // would otherwise be missed, as well as wakeups without cause.
    finished.wait(lock, [&] { return done; });
    // Released before the gateway is closed, so a callback that still wants the mutex is not
    // blocked by this thread.
    lock.unlock();
    if (!reviewed) state.SkipWithError("the conversion did not reach review");
    state.PauseTiming();
    ai::close_gateway(*gateway);
    state.ResumeTiming();
  }
}
// The run works on the pool's threads while this one sleeps in the wait, so the wall clock is what
// shows its length.
BENCHMARK(BM_FlatRun)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace mor::bench

BENCHMARK_MAIN();
