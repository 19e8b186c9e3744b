// The AI-client reads and the token store:
//   mcp_clients            list_ai_clients: 20 clients (one removed) over 2,000 contexts, 200 of them AI on
//                          and 100 left out for each live client
//   mcp_clients_bare       its statements alone on the same vault: the clients, the contexts once, the live exclusions
//   mcp_access_log         read_access_log of one client, limit 1000, on a log of 1,000,000 rows (the plan is
//                          checked to walk the (client_id, at) index with no sort of its own)
//   mcp_access_log_all     the same of every client, on the (at) index
//   mcp_token_set/get      a client's token written and read on a running keyring (reported only)
// Run: ai/testing/with_test_keyring.sh build/bin/ai_clients_bench --benchmark_format=json
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ai/keys/secret_service_key_store.h"
#include "bench/bench_vault.h"
#include "core/services/ai/access_log.h"
#include "core/services/ai/ai_client.h"
#include "core/testing/temp_dir.h"
#include "core/vault/read_tx.h"

namespace {

using mor::bench::must;
using mor::bench::numbers;

// The access log's SQL below spells out its own 20, so a change here has to be made there as well.
constexpr int kClients = 20;
constexpr char kService[] = "app.moraine.desktop.test-00000000000000bb";

// Builds the vault on the first call and returns the same one afterwards, so the benchmarks share
// its data and must not change it. A non-null dir doubles as the mark that seeding has begun. dir
// is declared before vault so that at exit the vault is destroyed first, while its folder still
// exists.
mor::Vault& seeded_vault() {
  static std::unique_ptr<mor::testing::TempDir> dir;
  static mor::Vault vault;
  if (dir) return vault;
  dir = std::make_unique<mor::testing::TempDir>();
  vault = *mor::open_vault(dir->path() / "vault", "bench");
  auto& w = vault.shared->writer;
  must(w, "BEGIN");
  // 7919 shares no factor with 2000, so the titles are all different but out of step with the ids:
  // i = 1 gives "Context 1919" and i = 2 "Context 1838". Sorting by title therefore has real work
  // to do.
  must(w, numbers(2000) +
              "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) "
              "SELECT printf('ctx-%05d', i), 'Context ' || (i * 7919 % 2000), i, i, i FROM n");
  // Every tenth context gets a row, from ctx-00000 to ctx-01990; the others have no policy row at
  // all.
  must(w, numbers(200) +
              "INSERT INTO context_ai_policy(context_id, enabled, created_at, updated_at) "
              "SELECT printf('ctx-%05d', i * 10), 1, 1, 1 FROM n");
  // The CASE has no ELSE, so revoked_at is NULL for all but client-00, the removed one.
  must(w, numbers(kClients) +
              "INSERT INTO ai_clients(id, name, created_at, revoked_at) "
              "SELECT printf('client-%02d', i), 'App ' || i, i, CASE i WHEN 0 THEN 99 END FROM n");
  // Each hundred rows belong to one client: i = 250 gives client-03 and ctx-01000. Numbering
  // starts at client-01 to pass over the removed client, so the last hundred would name a
  // client-20 that does not exist, and the WHERE drops it.
  must(w, numbers(kClients * 100) +
              "INSERT INTO ai_client_context_exclusions(id, client_id, context_id, created_at) "
              "SELECT 'x-' || i, printf('client-%02d', 1 + i / 100), printf('ctx-%05d', (i % 100) * 20), 1 FROM n "
              "WHERE 1 + i / 100 < " +
              std::to_string(kClients));
  // Spreads the rows evenly, 50,000 to a client. i / 3 is an integer division, so three
  // neighbouring rows share a time and the order by time alone would leave ties.
  must(w, numbers(1'000'000) +
              "INSERT INTO ai_client_access_log(id, client_id, tool, subjects, at) SELECT printf('log-%07d', i), "
              "printf('client-%02d', i % 20), 'read_context', '[\"ctx-' || (i % 2000) || '\"]', i / 3 FROM n");
  must(w, "COMMIT");
  // Gives SQLite's planner statistics on the filled tables; the plans checked further down are
  // chosen with them in place.
  must(w, "ANALYZE");
  return vault;
}

void BM_McpClients(benchmark::State& state) {
  auto& vault = seeded_vault();
  mor::bench::timed(state, [&] {
    auto clients = mor::list_ai_clients(vault);
    // The removed client is part of the list, so the full count is expected.
    if (!clients || clients->size() != kClients) state.SkipWithError("the list is wrong");
    benchmark::DoNotOptimize(clients);
  });
}
BENCHMARK(BM_McpClients)->Name("mcp_clients")->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same statements, stepped and read into nothing, in one read.
void BM_McpClientsBare(benchmark::State& state) {
  auto& vault = seeded_vault();
  mor::bench::timed(state, [&] {
    // The rows are stepped but their columns are not read, which leaves out the cost of building
    // the result. Contexts are read once, not once for each client.
    auto read = mor::with_read_tx(*vault.shared, [](mor::sql::Connection& conn) -> mor::Result<int64_t> {
      int64_t rows = 0;
      auto list = *conn.cached(
          "SELECT id, name, created_at, revoked_at, may_propose FROM ai_clients ORDER BY revoked_at IS NOT NULL, "
          "created_at DESC, id");
      while (*list.step()) ++rows;
      // The LEFT JOIN keeps contexts without a policy row, and COALESCE reads them as off.
      auto contexts = *conn.cached(
          "SELECT c.id, c.title, COALESCE(p.enabled, 0) FROM contexts c LEFT JOIN context_ai_policy p ON "
          "p.context_id = c.id WHERE c.deleted_at IS NULL AND c.archived_at IS NULL ORDER BY lower(c.title), c.id");
      while (*contexts.step()) ++rows;
      auto exclusions =
          *conn.cached("SELECT client_id, context_id FROM ai_client_context_exclusions WHERE revoked_at IS NULL");
      while (*exclusions.step()) ++rows;
      return rows;
    });
    benchmark::DoNotOptimize(read);
  });
}
BENCHMARK(BM_McpClientsBare)->Name("mcp_clients_bare")->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Fails the benchmark unless the log's read walks `index` and sorts nothing itself.
bool plan_uses(benchmark::State& state, const std::string& sql, const std::string& index) {
  auto& conn = seeded_vault().shared->writer;
  // EXPLAIN QUERY PLAN describes the query without running it. Column 3, counted from zero, holds
  // the readable detail of each step.
  auto plan = *conn.prepare("EXPLAIN QUERY PLAN " + sql);
  std::string text;
  while (*plan.step()) text += *plan.text(3) + "; ";
  // Set before the test, so the report shows the plan whether or not it is accepted.
  state.SetLabel(text);
  // "TEMP B-TREE" is how SQLite names a sort it has to do itself; an index already in the
  // requested order needs none.
  if (text.find(index) == std::string::npos || text.find("TEMP B-TREE") != std::string::npos) {
    state.SkipWithError(("the log's plan is not on " + index + ": " + text).c_str());
    return false;
  }
  return true;
}

void BM_McpAccessLog(benchmark::State& state) {
  auto& vault = seeded_vault();
  // Checked once, outside the timed part. The plan belongs to the statement written here, not to
  // one taken from read_access_log, so the two have to be kept alike by hand.
  if (!plan_uses(state,
                 "SELECT l.id FROM ai_client_access_log l LEFT JOIN ai_clients c ON c.id = l.client_id WHERE "
                 "l.client_id = 'client-07' ORDER BY l.at DESC, l.rowid DESC LIMIT 1000",
                 "ai_client_access_log_by_client"))
    return;
  // This client has 50,000 log rows, well over the limit, so exactly 1000 must come back.
  const std::optional<std::string> client = "client-07";
  mor::bench::timed(state, [&] {
    auto log = mor::read_access_log(vault, client, 1000);
    if (!log || log->size() != 1000) state.SkipWithError("the log is wrong");
    benchmark::DoNotOptimize(log);
  });
}
BENCHMARK(BM_McpAccessLog)->Name("mcp_access_log")->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_McpAccessLogAll(benchmark::State& state) {
  auto& vault = seeded_vault();
  if (!plan_uses(state,
                 "SELECT l.id FROM ai_client_access_log l LEFT JOIN ai_clients c ON c.id = l.client_id "
                 "ORDER BY l.at DESC, l.rowid DESC LIMIT 1000",
                 "ai_client_access_log_by_time"))
    return;
  mor::bench::timed(state, [&] {
    // nullopt stands for no filter by client.
    auto log = mor::read_access_log(vault, std::nullopt, 1000);
    if (!log || log->size() != 1000) state.SkipWithError("the log is wrong");
    benchmark::DoNotOptimize(log);
  });
}
BENCHMARK(BM_McpAccessLogAll)->Name("mcp_access_log_all")->Unit(benchmark::kMillisecond)->MinTime(2.0);

const mor::ai::SecretText& bench_token() {
  static const mor::ai::SecretText token("00f94acee67e694865e39b04622b4c6253933ed01c69428c29d0b322a24cc4bd");
  return token;
}

// Writes the bench token; false (the benchmark skipped) without a running keyring.
bool keep_token(benchmark::State& state, mor::ai::SecretServiceKeyStore& store) {
  auto kept = store.set_credential("mcp-client:bench", bench_token());
  if (!kept)
    state.SkipWithError(("no Secret Service (run under ai/testing/with_test_keyring.sh): " + kept.error()).c_str());
  return kept.has_value();
}

void BM_TokenSet(benchmark::State& state) {
  mor::ai::SecretServiceKeyStore store(kService);
  // The result can be ignored because keep_token has already marked the benchmark as skipped on
  // failure.
  mor::bench::timed(state, [&] { keep_token(state, store); });
}
// A fixed count, so the library does not rerun the benchmark to find one by itself.
BENCHMARK(BM_TokenSet)->Name("mcp_token_set")->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_TokenGet(benchmark::State& state) {
  mor::ai::SecretServiceKeyStore store(kService);
  // Writes the token before timing starts, so this benchmark also works when a filter leaves out
  // mcp_token_set.
  if (!keep_token(state, store)) return;
  mor::bench::timed(state, [&] {
    auto got = store.get_credential("mcp-client:bench");
    // Two different failures: the lookup itself went wrong, or it worked and found no entry.
    if (!got || !*got) state.SkipWithError("the token is gone");
    benchmark::DoNotOptimize(got);
  });
}
BENCHMARK(BM_TokenGet)->Name("mcp_token_get")->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace

// The vault is seeded only when a benchmark asks for it, so a run filtered to the token benchmarks
// does not pay for the million log rows.
BENCHMARK_MAIN();
