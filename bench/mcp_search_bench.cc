// The notebook and search tools of the MCP service. search over the heavy
// vault (100,000 thoughts in 2,000 contexts, all shared) with 5,000 notes in
// Knowledge, timed beside the bare full-text statements it runs; list_notebooks
// with 1,000 live Knowledge notebooks of which 10 are readable; propose_notes of
// 40 notes in a request just under 1 MiB. Each call is a whole answer_tool_call.
// Run: build/bin/mcp_search_bench --benchmark_format=json
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <cstdlib>

#include "bench/bench_vault.h"
#include "bench/heavy_vault.h"
#include "core/records/note_hash.h"
#include "core/services/mcp/answer_tool_call.h"
#include "core/services/mcp/search_statements.h"
#include "core/services/search/search_terms.h"
#include "core/vault/read_tx.h"

namespace {

using mor::Json;
using mor::bench::must;
using mor::bench::timed;

// Both vault builders insert this id into ai_clients as a literal, so the three places must change
// together.
constexpr const char* kClient = "bench-client";
constexpr const char* kQuery = "another thought 12";

// Aborts at the first error, so no benchmark runs on half-seeded notes.
void check(const mor::Status& status) {
  if (!status) {
    std::fprintf(stderr, "seeding failed: %s\n", status.error().display().c_str());
    std::abort();
  }
}

// Generated notes, each one source row in `context_id`, under generation `gen`.
void seed_notes(mor::sql::Connection& w, const std::string& prefix, int64_t count, int64_t notebooks,
                const std::string& notebook_prefix, const std::function<std::string(int64_t)>& context_of) {
  auto note = w.prepare("INSERT INTO exploration_notes(id, exploration_id, title, body, position, created_at, "
                        "updated_at, generated_hash) VALUES (?1, ?2, ?3, ?4, ?5, 1, 1, ?6)");
  // ?3 is bound once and fills both source_id and context_id, since the source of each note is the
  // context itself. The generation 'bench-gen' is a literal here, so callers insert that row
  // before calling.
  auto source = w.prepare("INSERT INTO exploration_note_sources(id, note_id, generation_id, source_type, source_id, "
                          "context_id, created_at) VALUES (?1, ?2, 'bench-gen', 'context', ?3, ?3, 1)");
  if (!note || !source) std::abort();
  for (int64_t i = 0; i < count; ++i) {
    const std::string id = prefix + std::to_string(i);
    const std::string title = "Note " + std::to_string(i);
    const std::string body = "another thought about notes " + std::to_string(i);
    // Both statements are prepared once and reused, so each is reset before it takes the next
    // row's values.
    note->reset();
    // Notes are dealt out in turn: with 5,000 notes and 500 notebooks, notes 7, 507, 1007 and so
    // on go to nb-7, ten notes to a notebook.
    note->bind(1, id).bind(2, notebook_prefix + std::to_string(i % notebooks)).bind(3, title).bind(4, body);
    note->bind(5, i).bind(6, mor::note_text_hash(title, body));
    check(note->run());
    source->reset();
    source->bind(1, id + "-s").bind(2, id).bind(3, context_of(i));
    check(source->run());
  }
}

mor::Vault& search_vault() {
  // The initializer of the static runs once, on the first call, so both search benchmarks share
  // one seeded vault, and a run that filters them out does not pay for this seeding. Only a
  // pointer is kept to the vault that heavy_vault returns.
  static mor::Vault* vault = [] {
    mor::Vault& v = mor::bench::heavy_vault(100'000);
    std::lock_guard lock(v.shared->writer_mutex);
    auto& w = v.shared->writer;
    must(w, "BEGIN");
    must(w, "INSERT INTO ai_clients(id, name, created_at) VALUES ('bench-client', 'Bench', 1)");
    must(w, "INSERT INTO context_ai_policy(context_id, enabled, created_at, updated_at) "
            "SELECT id, 1, 1, 1 FROM contexts");
    must(w, "INSERT INTO exploration_generations(id, context_id, method, scope, status, provider, created_at, "
            "updated_at) VALUES ('bench-gen', 'ctx-0001', 'map_reduce@3', '{}', 'applied', 'bench', 1, 1)");
    must(w, "UPDATE explorations SET destination = 'knowledge'");
    seed_notes(w, "note-", 5000, 500, "nb-", [](int64_t i) {
      // i % 1990 gives ctx-0000 to ctx-1989, so note 1990 is back at ctx-0000. An id is 8
      // characters and a terminator, within the 16 bytes.
      char id[16];
      std::snprintf(id, sizeof id, "ctx-%04d", static_cast<int>(i % 1990));
      return std::string(id);
    });
    must(w, "COMMIT");
    return &v;
  }();
  return *vault;
}

// Runs the whole tool call and aborts on an error, because a quick failure would otherwise be
// timed as a quick answer.
Json call(const mor::Vault& vault, std::string_view tool, const Json& args) {
  auto reply = mor::answer_tool_call(vault, kClient, tool, args);
  if (!reply) {
    std::fprintf(stderr, "%s failed: %s\n", std::string(tool).c_str(), reply.error().display().c_str());
    std::abort();
  }
  return *reply;
}

void BM_Search(benchmark::State& state) {
  mor::Vault& vault = search_vault();
  timed(state, [&] {
    Json reply = call(vault, "search", Json{{"query", kQuery}});
    if (reply["hits"].empty()) std::abort();
    benchmark::DoNotOptimize(reply);
  });
}

// The floor: the four full-text statements with the same match text and limits, every row stepped.
void BM_SearchBareQueries(benchmark::State& state) {
  mor::Vault& vault = search_vault();
  // The match text and the list of context ids are made before the timed part, so the floor holds
  // only the read transaction and its statements.
  const std::string match = *mor::fts_prefix_terms(kQuery);
  std::vector<std::string> ids;
  auto listed = mor::with_read_tx(*vault.shared, [&](mor::sql::Connection& conn) -> mor::Status {
    MOR_ASSIGN(auto stmt, conn.cached("SELECT context_id FROM context_ai_policy WHERE enabled = 1 ORDER BY 1"));
    for (;;) {
      MOR_ASSIGN(bool row, stmt.step());
      if (!row) return {};
      MOR_ASSIGN(std::string id, stmt.text(0));
      ids.push_back(std::move(id));
    }
  });
  check(listed);
  // The ids travel as one JSON array in a single bound parameter, so the statement text stays the
  // same however many contexts are enabled.
  const std::string ids_json = mor::dump_compact(Json(ids));
  timed(state, [&] {
    auto rows = mor::with_read_tx(*vault.shared, [&](mor::sql::Connection& conn) -> mor::Result<int64_t> {
      int64_t n = 0;
      for (const char* sql : {mor::kSearchContextsSql, mor::kSearchThoughtsSql, mor::kSearchNotesSql,
                              mor::kSearchNotebooksSql}) {
        // This compares addresses, not SQL text, which works because the loop's list holds these
        // same constants. Notes and notebooks get a limit of 100; contexts and thoughts get 20,
        // and the id list as ?3.
        const bool candidates = sql == mor::kSearchNotesSql || sql == mor::kSearchNotebooksSql;
        MOR_ASSIGN(auto stmt, conn.cached(sql));
        stmt.bind(1, match).bind(2, int64_t{candidates ? 100 : 20});
        if (!candidates) stmt.bind(3, ids_json);
        for (;;) {
          MOR_ASSIGN(bool row, stmt.step());
          if (!row) break;
          ++n;
        }
      }
      return n;
    });
    if (!rows || *rows == 0) std::abort();
    benchmark::DoNotOptimize(rows);
  });
}

// 1,000 live Knowledge notebooks of one note each; ten drawn from the shared context.
mor::Vault& notebooks_vault() {
  static mor::Vault* vault = [] {
    mor::Vault& v = mor::bench::vault_with(1000, false);
    std::lock_guard lock(v.shared->writer_mutex);
    auto& w = v.shared->writer;
    must(w, "BEGIN");
    // may_propose is set because BM_ProposeNotes runs on this vault as well.
    must(w, "INSERT INTO ai_clients(id, name, may_propose, created_at) VALUES ('bench-client', 'Bench', 1, 1)");
    // This is the only policy row added here; the pages seeded below that cite ctx-001 get none.
    must(w, "INSERT INTO context_ai_policy(context_id, enabled, created_at, updated_at) VALUES ('ctx-000', 1, 1, 1)");
    must(w, "INSERT INTO exploration_generations(id, context_id, method, scope, status, provider, created_at, "
            "updated_at) VALUES ('bench-gen', 'ctx-000', 'map_reduce@3', '{}', 'applied', 'bench', 1, 1)");
    must(w, mor::bench::numbers(1000) + " INSERT INTO explorations(id, title, destination, created_at, updated_at) "
                                         "SELECT 'book-' || i, 'Book ' || i, 'knowledge', 1, i FROM n");
    // With as many notes as notebooks, page i lands in book i. Pages 0, 100 and so on up to 900
    // cite ctx-000, which gives the ten notebooks BM_ListNotebooks expects.
    seed_notes(w, "page-", 1000, 1000, "book-", [](int64_t i) { return i % 100 == 0 ? "ctx-000" : "ctx-001"; });
    must(w, "COMMIT");
    return &v;
  }();
  return *vault;
}

void BM_ListNotebooks(benchmark::State& state) {
  mor::Vault& vault = notebooks_vault();
  timed(state, [&] {
    Json reply = call(vault, "list_notebooks", Json::object());
    if (reply["notebooks"].size() != 10) std::abort();
    benchmark::DoNotOptimize(reply);
  });
}

// 40 notes of 20,000 characters (26,000 bytes) each, citing one thought: a request just under 1 MiB.
void BM_ProposeNotes(benchmark::State& state) {
  mor::Vault& vault = notebooks_vault();
  std::string accented;
  // Each accented letter takes two bytes in UTF-8: 14,000 plain letters and 6,000 of these make
  // 20,000 characters but 26,000 bytes, and 40 such texts come to 1,040,000 of the 1,048,576 bytes
  // in 1 MiB.
  for (int i = 0; i < 6'000; ++i) accented += "\u00e9";
  Json notes = Json::array();
  for (int i = 0; i < 40; ++i)
    notes.push_back(Json{{"title", "Section " + std::to_string(i)},
                         {"text", std::string(14'000, static_cast<char>('a' + i % 26)) + accented},
                         {"sources", Json{"seed-000000"}}});
  Json args{{"title", "Bench proposal"}, {"notes", notes}};
  int64_t n = 0;
  std::vector<double> micros;
  for (auto _ : state) {
    // A fresh title each time, so no identical proposal is found waiting; set aside after, untimed.
    args["title"] = "Bench proposal " + std::to_string(++n);
    // The clock is read by hand here, after the title is set, so neither that nor the archiving
    // below enters the percentiles.
    const auto start = std::chrono::steady_clock::now();
    Json reply = call(vault, "propose_notes", args);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    if (!reply.contains("proposal_id")) std::abort();
    state.PauseTiming();
    {
      std::lock_guard lock(vault.shared->writer_mutex);
      // The filter on provider spares the seeded bench-gen row, whose provider is 'bench'. n
      // starts over if the library calls this function again, so titles can recur; the earlier
      // proposals are archived by then.
      must(vault.shared->writer, "UPDATE exploration_generations SET archived_at = 1 WHERE provider = 'mcp'");
    }
    state.ResumeTiming();
  }
  mor::bench::report_percentiles(state, micros);
  state.counters["request_bytes"] = static_cast<double>(mor::dump_compact(args).size());
}

}  // namespace

BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchBareQueries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListNotebooks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProposeNotes)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
