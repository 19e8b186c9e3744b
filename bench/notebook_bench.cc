// The notebook commands the pages call most: the notebook list on 1,000
// notebooks (20,000 notes, 5,000 links) with and without a query, against its
// statement run bare, and at 250 and 500 notebooks to show the cost growing
// with the live notebooks; an autosave of one note against a bare one-row
// update with its change-log row; and one notebook of 1,000 notes and 200
// linked thoughts read in full.
// Run: build/bin/notebook_bench --benchmark_format=json
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "app/commands/command_table.h"
#include "app/state/app_state.h"
#include "core/services/notebooks/notebook_list.h"
#include "core/testing/temp_dir.h"
#include "core/vault/write_tx.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace mor;
using namespace mor::app;

void seed(sql::Connection& w, const std::string& sql) {
  if (auto done = w.exec(sql); !done) std::fprintf(stderr, "seeding failed: %s\n", done.error().display().c_str());
}

// A vault of `notebooks` notebooks, 20 notes and 5 thought links each, and one
// notebook 'big' of 1,000 notes linked to 200 thoughts; kept for the whole run.
struct Rig {
  // Declared first so that it is destroyed last: members go in reverse order, so this object's
  // hold on the states is released before the directory goes.
  testing::TempDir dir;
  std::shared_ptr<ManagedStates> states = std::make_shared<ManagedStates>();
  CommandTable table = build_command_table();

  explicit Rig(int notebooks) {
    auto state = std::make_shared<AppState>();
    state->vault = *open_vault(dir / "vault", "bench");
    auto& w = state->vault.shared->writer;
    const std::string n = std::to_string(notebooks);
    seed(w, "BEGIN");
    seed(w, "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c', 'Field', 1, 1, 1)");
    // The recursion stops when i reaches 999, so this makes t0000 to t0999, the thousand thoughts
    // the links below point to.
    seed(w, "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < 999) "
            "INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) "
            "SELECT printf('t%04d', i), 'c', 'thought', 'observed thing number ' || i || ' near the river', i, i "
            "FROM k");
    seed(w, "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " + n +
                " - 1) INSERT INTO explorations(id, title, created_at, updated_at, destination) "
                "SELECT printf('x%05d', i), 'Notebook about topic ' || i, i, i, 'knowledge' FROM k");
    // Integer division groups the notes: n000045 goes to notebook x00002 (45 / 20) at position 5
    // (45 % 20). For 250 notebooks the last i is 4,999.
    seed(w, "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " + n +
                " * 20 - 1) INSERT INTO exploration_notes(id, exploration_id, title, body, position, created_at, "
                "updated_at) SELECT printf('n%06d', i), printf('x%05d', i / 20), 'Section ' || i, "
                "'Some text of the note ' || i, i % 20, i, i FROM k");
    // Links 5 to 9 belong to x00001 and point to t0035, t0042, t0049, t0056 and t0063. Seven has
    // no common factor with 1,000, so a notebook never links the same thought twice.
    seed(w, "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " + n +
                " * 5 - 1) INSERT INTO exploration_thought_links(id, exploration_id, thought_id, created_at, "
                "updated_at) SELECT printf('l%06d', i), printf('x%05d', i / 5), printf('t%04d', (i * 7) % 1000), i, "
                "i FROM k");
    seed(w, "INSERT INTO explorations(id, title, created_at, updated_at) VALUES ('big', 'Big notebook', 0, 0)");
    seed(w, "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < 999) "
            "INSERT INTO exploration_notes(id, exploration_id, title, body, position, created_at, updated_at) "
            "SELECT printf('b%04d', i), 'big', 'Part ' || i, 'A paragraph of the big notebook, number ' || i, i, 0, 0 "
            "FROM k");
    seed(w, "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < 199) "
            "INSERT INTO exploration_thought_links(id, exploration_id, thought_id, created_at, updated_at) "
            "SELECT printf('bl%03d', i), 'big', printf('t%04d', i), 0, 0 FROM k");
    seed(w, "COMMIT");
    states->manage(state);
  }

  Vault& vault() { return states->app_state()->vault; }

  // Sends the call through the command table, so the lookup is part of the measured time. The name
  // must be in the table, since the result of find is dereferenced straight away.
  Outcome run(const char* name, Json args) {
    CommandCall call{name, std::move(args), "main", states, nullptr};
    return (*table.find(name))(CommandContext(call));
  }
};

Rig& rig(int notebooks) {
  // One Rig per notebook count, built on first use and kept to the end of the process. Benchmarks
  // asking for the same count share it, edits included: the 1,000-notebook vault serves the list,
  // autosave, bare update and big-notebook runs.
  static std::map<int, std::unique_ptr<Rig>> rigs;
  auto& r = rigs[notebooks];
  if (!r) r = std::make_unique<Rig>(notebooks);
  return *r;
}

void report(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  state.counters["p50_us"] = micros[micros.size() / 2];
  // With 2,000 samples the p95 is index 1,900 of the sorted times and the p50 index 1,000; a
  // single sample gives index 0 for both.
  state.counters["p95_us"] = micros[std::min(micros.size() - 1, micros.size() * 95 / 100)];
}

template <class F>
void timed(benchmark::State& state, F&& once) {
  std::vector<double> micros;
  for (auto _ : state) {
    const auto start = Clock::now();
    // A false result marks the run as an error and leaves it without percentiles, so a failed call
    // adds no sample.
    if (!once()) {
      state.SkipWithError("the call failed");
      return;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  report(state, micros);
}

// Args: live notebooks; with a query (1) or without (0).
void BM_ExplorationList(benchmark::State& state) {
  Rig& r = rig(static_cast<int>(state.range(0)));
  Json args = state.range(1) ? Json{{"query", "topic 9"}} : Json::object();
  timed(state, [&] { return r.run("exploration_list", args).has_value(); });
  state.counters["live_notebooks"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ExplorationList)
    ->ArgsProduct({{250, 500, 1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The list's statement alone on the same vault, stepped to its end.
void BM_ExplorationListStatementBare(benchmark::State& state) {
  Rig& r = rig(static_cast<int>(state.range(0)));
  // Without a query the pattern is absent and is bound as null. It is built outside the timed
  // part.
  const std::optional<std::string> pattern =
      state.range(1) ? notebook_list_pattern(std::string("topic 9")) : std::nullopt;
  timed(state, [&] {
    return with_reader(*r.vault().shared, [&](sql::Connection& conn) -> bool {
      auto stmt = conn.cached(kNotebookListSql);
      if (!stmt) return false;
      stmt->bind(1, pattern).bind(2, sql::null).bind(3, kNotebookListLimit);
      for (;;) {
        auto row = stmt->step();
        // A step has three outcomes: an error fails the sample, a row is passed over, and no row
        // means the end was reached and the read succeeded.
        if (!row) return false;
        if (!*row) return true;
      }
    });
  });
}
BENCHMARK(BM_ExplorationListStatementBare)->ArgsProduct({{1000}, {0, 1}})->Unit(benchmark::kMillisecond);

// The page's autosave: new text, the expected rev, settle false.
void BM_NoteAutosave(benchmark::State& state) {
  Rig& r = rig(1000);
  auto stored = r.run("exploration_note_get", {{"id", "n000001"}});
  // The stored rev is read first because earlier saves in this process may have moved it, as when
  // the benchmark is repeated.
  int64_t rev = stored ? std::get<OrderedJson>(*stored)["rev"].get<int64_t>() : 1;
  int64_t i = 0;
  timed(state, [&] {
    auto reply = r.run("exploration_note_save", {{"id", "n000001"},
                                                 {"patch", {{"body", "typed " + std::to_string(i++)}, {"expected_rev", rev}}},
                                                 {"settle", false}});
    if (!reply) return false;
    // The next save has to name the rev this one produced, so it is carried over from the reply.
    // The rising number in the body gives each save new text.
    rev = std::get<OrderedJson>(*reply)["rev"].get<int64_t>();
    return true;
  });
}
BENCHMARK(BM_NoteAutosave)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The floor of the autosave: one transaction updating one note row and adding one change-log row.
void BM_NoteUpdateBare(benchmark::State& state) {
  Rig& r = rig(1000);
  int64_t i = 0;
  timed(state, [&] {
    auto done = write_tx(r.vault(), [&](WriteTx& tx) -> Status {
      // Works on n000002, leaving n000001 and its rev to BM_NoteAutosave. RETURNING hands back the
      // raised rev, which the change-log row needs, without a second query.
      MOR_ASSIGN(auto stmt, tx.conn.cached("UPDATE exploration_notes SET body = ?2, updated_at = ?3, rev = rev + 1 "
                                           "WHERE id = ?1 RETURNING rev"));
      stmt.bind(1, "n000002").bind(2, "typed " + std::to_string(i++)).bind(3, tx.now);
      MOR_ASSIGN(bool row, stmt.step());
      if (!row) return fail(CoreError::not_found("note n000002"));
      MOR_ASSIGN(int64_t rev, stmt.integer(0));
      // Steps past the one returned row so the statement is finished before the change is recorded
      // and the transaction ends.
      MOR_TRY(stmt.step());
      return record_change(tx, "exploration_note", "n000002", "put", rev);
    });
    return done.has_value();
  });
}
BENCHMARK(BM_NoteUpdateBare)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// One notebook of 1,000 notes and 200 linked thoughts, read in full.
void BM_ExplorationGetBig(benchmark::State& state) {
  Rig& r = rig(1000);
  timed(state, [&] { return r.run("exploration_get", {{"id", "big"}}).has_value(); });
}
// The count is fixed, so the percentiles rest on 300 samples: p50 at index 150 and p95 at index
// 285 of the sorted times.
BENCHMARK(BM_ExplorationGetBig)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
