// Checkpoints, the context head and the resume brief on a heavy vault:
// 100,000 thoughts, of which 20,000 in one context ("heavy", with 2,000 links
// and 300 checkpoints) and 10,000 in another ("mid"); the other 70,000 spread
// over 300 contexts.
//   context_head        of heavy, of a context of 230 thoughts, and its
//                       statements stepped bare in the same run
//   context_summaries   200 ids
//   create_checkpoint   of mid (10,000 thoughts) against a bare read of its
//                       rows plus SHA-256 of its content text
//   resume_brief        of heavy
// Run: build/bin/checkpoints_bench --benchmark_format=json
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <chrono>
#include <memory>

#include "bench/bench_vault.h"
#include "core/base/hash.h"
#include "core/services/checkpoints/context_head.h"
#include "core/services/checkpoints/create_checkpoint.h"
#include "core/services/checkpoints/resume_brief.h"
#include "core/services/checkpoints/snapshot_text.h"
#include "core/services/contexts/context_lists.h"
#include "core/services/refs/refs_read.h"
#include "core/services/thoughts/entries_read.h"
#include "core/testing/temp_dir.h"
#include "core/vault/read_tx.h"
#include "core/vault/write_tx.h"

namespace {

using mor::bench::must;
using mor::bench::numbers;

using Clock = std::chrono::steady_clock;

// Builds one INSERT ... SELECT whose kinds follow i % 7, so of 20,000 thoughts 2,858 are questions
// and 2,857 actions. The context and prefix are pasted into the SQL text, so neither may hold a
// quote, and the prefix, being part of a printf format, no percent sign either. The time of
// creation is i itself, which lets other statements pick thoughts by age.
std::string thoughts_of(const std::string& context, int64_t count, const std::string& prefix) {
  return numbers(count) +
         "INSERT INTO entries(id, context_id, kind, body, state, created_at, updated_at) "
         "SELECT printf('" + prefix + "-%06d', i), '" + context + "', "
         "CASE i % 7 WHEN 0 THEN 'question' WHEN 1 THEN 'action' WHEN 2 THEN 'decision' ELSE 'thought' END, "
         "'seeded thought ' || i || ' with a few words for the index', 'open', i, i FROM n";
}

// Built on the first call and shared by all the benchmarks here, so a write by one is seen by
// those that run after it. The rows go in as one transaction of plain SQL on the writer, past the
// services that would normally make them.
mor::Vault& heavy_vault() {
  static std::unique_ptr<mor::testing::TempDir> dir;
  static mor::Vault vault;
  // The directory doubles as the mark that the vault was made. It is declared before the vault, so
  // at exit the vault is destroyed first.
  if (dir) return vault;
  dir = std::make_unique<mor::testing::TempDir>();
  vault = *mor::open_vault(dir->path() / "vault", "bench");
  auto& w = vault.shared->writer;
  // One snapshot serves all 300 checkpoints. Only its next action is filled in, the field that the
  // head's statement extracts from the JSON. The text is later pasted between single quotes, so it
  // must not contain one.
  mor::CheckpointSnapshot snap;
  snap.context.next_action = "sand the hull";
  const std::string snapshot = mor::snapshot_to_json(snap);
  must(w, "BEGIN");
  must(w, numbers(300) + "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) "
                         "SELECT printf('ctx-%03d', i), 'Context ' || i, i, i, i FROM n");
  must(w, "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES "
          "('heavy', 'Heavy', 1000, 1, 1), ('mid', 'Mid', 1000, 1, 1)");
  // Gives heavy three children, so that the summaries of child contexts have rows to return.
  must(w, "UPDATE contexts SET parent_id = 'heavy' WHERE id IN ('ctx-001', 'ctx-002', 'ctx-003')");
  // 70,000 over 300 contexts is 233 each with 100 left over, so ctx-000 to ctx-099 hold 234;
  // ctx-007, the small context measured below, is one of them.
  must(w, numbers(70000) +
              "INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) "
              "SELECT printf('spread-%06d', i), printf('ctx-%03d', i % 300), 'thought', "
              "'seeded thought ' || i || ' with a few words for the index', i, i FROM n");
  must(w, thoughts_of("heavy", 20000, "heavy"));
  must(w, thoughts_of("mid", 10000, "mid"));
  // Every twentieth thought, heavy-000000 to heavy-019980, is linked from the context itself.
  // These are the 1,000 links that a search for links of the context finds.
  must(w, numbers(1000) + "INSERT INTO links(id, from_type, from_id, to_type, to_id, relation, created_at, updated_at) "
                          "SELECT printf('lc-%04d', i), 'context', 'heavy', 'entry', printf('heavy-%06d', i * 20), "
                          "'related', i, i FROM n");
  // Links between two thoughts, such as heavy-000001 to heavy-000002. They fill the links table,
  // but the head's link statement passes them over because neither end is a context.
  must(w, numbers(1000) + "INSERT INTO links(id, from_type, from_id, to_type, to_id, relation, created_at, updated_at) "
                          "SELECT printf('le-%04d', i), 'entry', printf('heavy-%06d', i * 20 + 1), 'entry', "
                          "printf('heavy-%06d', i * 20 + 2), 'related', i, i FROM n");
  // The checkpoints are 60 apart in time, so the newest, k-299, is at 299 * 60 = 17940. The bare
  // statements below use that number and must change with it.
  must(w, numbers(300) + "INSERT INTO checkpoints(id, context_id, kind, note, snapshot, snapshot_version, created_at, "
                         "updated_at) SELECT printf('k-%03d', i), 'heavy', 'manual', 'note ' || i, '" + snapshot +
                         "', 1, i * 60, i * 60 FROM n");
  must(w, numbers(20) + "INSERT INTO refs(id, context_id, kind, title, locator, created_at, updated_at) "
                        "SELECT printf('r-%02d', i), 'heavy', 'url', 'Ref ' || i, 'https://site.example/' || i, i, i "
                        "FROM n");
  must(w, "COMMIT");
  // Stores statistics on the filled tables for SQLite's query planner, so it has to come after the
  // seeding.
  must(w, "ANALYZE");
  return vault;
}

double micros_since(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Steps a statement with ?1 bound to the id (and ?2 to `second` when given) to its end.
mor::Status step_all(mor::sql::Connection& conn, const std::string& sql, const std::string& id,
                     std::optional<int64_t> second = std::nullopt) {
  // A failure to prepare returns here with its error; otherwise the status of running the
  // statement to its end is the result.
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, id);
  // Binding ?2 in a statement without that parameter is an error in SQLite, hence the optional
  // argument.
  if (second) stmt.bind(2, *second);
  return stmt.run();
}

void BM_ContextHead(benchmark::State& state, const char* id) {
  mor::Vault& vault = heavy_vault();
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = Clock::now();
    auto head = mor::context_head(vault, id);
    // The sample is taken before the result is checked and destroyed, so the percentiles leave out
    // freeing the head, while the library's own time for the iteration includes it.
    micros.push_back(micros_since(start));
    if (!head) state.SkipWithError(head.error().display().c_str());
    benchmark::DoNotOptimize(head);
  }
  mor::bench::report_percentiles(state, micros);
}
// The middle argument only labels the run in the report; the last one picks the context. With 200
// samples p999 falls on index 199, the same sample as the maximum.
BENCHMARK_CAPTURE(BM_ContextHead, heavy_20000_thoughts, "heavy")->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContextHead, small_230_thoughts, "ctx-007")->Iterations(200)->Unit(benchmark::kMillisecond);

// The floor of the head: its statements stepped without mapping rows, in
// one read transaction; the counts run as they are (one row each).
void BM_ContextHeadBareStatements(benchmark::State& state) {
  mor::Vault& vault = heavy_vault();
  const std::string id = "heavy";
  const std::string link_cols(mor::kLinkColumns);
  // Built before the loop so that joining strings stays out of the timing. Each of these takes the
  // id as ?1 alone, which lets one loop step them all. In the last one UNION drops duplicates, so
  // a link from the context to itself would come out once.
  const std::string statements[] = {
      "SELECT " + std::string(mor::kContextColumns) + " FROM contexts WHERE id = ?1 AND deleted_at IS NULL",
      mor::context_summary_sql("AND c.parent_id = ?1 AND c.archived_at IS NULL", true),
      "SELECT id, context_id, kind, note, created_at, CASE WHEN json_valid(snapshot) THEN "
      "COALESCE(json_extract(snapshot, '$.context.next_action'), '') ELSE '' END FROM checkpoints WHERE "
      "context_id = ?1 AND deleted_at IS NULL AND kind <> 'auto' ORDER BY created_at DESC, rid DESC LIMIT 1",
      "SELECT " + std::string(mor::kRefColumns) +
          " FROM refs WHERE context_id = ?1 AND deleted_at IS NULL ORDER BY created_at, rid",
      "SELECT id, context_id, kind, note, created_at FROM checkpoints WHERE context_id = ?1 AND deleted_at IS NULL "
      "ORDER BY created_at DESC, rid DESC",
      "SELECT " + link_cols + " FROM links WHERE deleted_at IS NULL AND from_type = 'context' AND from_id = ?1 "
      "UNION SELECT " + link_cols + " FROM links WHERE deleted_at IS NULL AND to_type = 'context' AND to_id = ?1 "
      "ORDER BY created_at, id",
  };
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = Clock::now();
    auto stepped = mor::with_read_tx(*vault.shared, [&](mor::sql::Connection& conn) -> mor::Status {
      for (const auto& sql : statements) MOR_TRY(step_all(conn, sql, id));
      // 17940 is the time of heavy's newest checkpoint, so this counts the thoughts made since: i
      // from 17941 to 19999, which is 2,059.
      MOR_TRY(step_all(conn, "SELECT COUNT(*) FROM entries WHERE context_id = ?1 AND deleted_at IS NULL "
                             "AND created_at > ?2", id, 17940));
      // Has to come before the filter counts, which take this number as an argument.
      MOR_ASSIGN(int64_t notebooks, mor::count_thoughts_in_notebooks(conn, id));
      MOR_TRY(mor::stream_filter_counts(conn, id, notebooks));
      MOR_TRY(mor::count_open_of_kind(conn, id, "question"));
      MOR_TRY(mor::count_open_of_kind(conn, id, "action"));
      return {};
    });
    micros.push_back(micros_since(start));
    if (!stepped) state.SkipWithError(stepped.error().display().c_str());
  }
  mor::bench::report_percentiles(state, micros);
}
BENCHMARK(BM_ContextHeadBareStatements)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_ContextSummaries200(benchmark::State& state) {
  mor::Vault& vault = heavy_vault();
  std::vector<std::string> ids;
  // The padding to three digits matches the ids seeded with %03d: ctx-000 to ctx-199.
  for (int i = 0; i < 200; ++i) ids.push_back(fmt::format("ctx-{:03}", i));
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = Clock::now();
    auto list = mor::context_summaries_of(vault, ids);
    micros.push_back(micros_since(start));
    if (!list) state.SkipWithError(list.error().display().c_str());
    benchmark::DoNotOptimize(list);
  }
  mor::bench::report_percentiles(state, micros);
}
BENCHMARK(BM_ContextSummaries200)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_CreateCheckpoint10000(benchmark::State& state) {
  mor::Vault& vault = heavy_vault();
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = Clock::now();
    // The sample spans the whole write transaction, not just the making of the checkpoint. Writing
    // to mid keeps heavy at its 300 checkpoints, on which the head's figures and the 17940 above
    // depend.
    auto made = mor::write_tx(vault, [](mor::WriteTx& tx) {
      return mor::create_checkpoint(tx, "mid", mor::CheckpointKind::Manual, "bench");
    });
    micros.push_back(micros_since(start));
    if (!made) state.SkipWithError(made.error().display().c_str());
  }
  mor::bench::report_percentiles(state, micros);
}
// With 30 samples p99 falls on index 29, the last, so p99, p999 and the maximum are one value; p95
// is index 28.
BENCHMARK(BM_CreateCheckpoint10000)->Iterations(30)->Unit(benchmark::kMillisecond);

// The floor of making that checkpoint: its thoughts and references stepped
// bare, and SHA-256 over its content text (built once, outside the timing).
void BM_CreateCheckpointFloor(benchmark::State& state) {
  mor::Vault& vault = heavy_vault();
  auto& w = vault.shared->writer;
  auto context = mor::load_context(w, "mid");
  auto entries = mor::list_context_entries(w, "mid");
  auto refs = mor::list_context_refs(w, "mid");
  const std::string content = mor::snapshot_content_text(*context, *entries, *refs);
  // The rid settles the order of thoughts with equal times; in mid the times are all different.
  const std::string entry_sql = "SELECT " + std::string(mor::kEntryColumns) +
                                " FROM entries WHERE context_id = ?1 AND deleted_at IS NULL ORDER BY created_at, rid";
  const std::string ref_sql = "SELECT " + std::string(mor::kRefColumns) +
                              " FROM refs WHERE context_id = ?1 AND deleted_at IS NULL ORDER BY created_at, rid";
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = Clock::now();
    auto stepped = mor::with_reader(*vault.shared, [&](mor::sql::Connection& conn) -> mor::Status {
      MOR_TRY(step_all(conn, entry_sql, "mid"));
      return step_all(conn, ref_sql, "mid");
    });
    // Hashed inside the timed span but after the reader's callback has ended, so a sample is the
    // sum of the bare read and the hash.
    std::string hash = mor::sha256_hex(content);
    micros.push_back(micros_since(start));
    benchmark::DoNotOptimize(hash);
    if (!stepped) state.SkipWithError(stepped.error().display().c_str());
  }
  mor::bench::report_percentiles(state, micros);
}
BENCHMARK(BM_CreateCheckpointFloor)->Iterations(30)->Unit(benchmark::kMillisecond);


void BM_ResumeBrief(benchmark::State& state) {
  mor::Vault& vault = heavy_vault();
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = Clock::now();
    // Reads heavy, whose thoughts, links, references and checkpoints are the largest sets seeded
    // for one context.
    auto brief = mor::build_resume_brief(vault, "heavy");
    micros.push_back(micros_since(start));
    if (!brief) state.SkipWithError(brief.error().display().c_str());
    benchmark::DoNotOptimize(brief);
  }
  mor::bench::report_percentiles(state, micros);
}
BENCHMARK(BM_ResumeBrief)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
