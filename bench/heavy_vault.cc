/*
 * Builds seeded vaults on disk for benchmarks and times plain SELECTs over a page of their entries
 * as a floor to compare with. A vault is made on the first request for a size and kept in a
 * function's static map with its temporary folder, so later requests for that size get the same
 * object, including any changes made to it. Seeding writes straight to the vault's writer
 * connection inside one transaction, and a failed step aborts the process. The timing functions go
 * through a reader connection and take their ids from a page the caller has already read.
 */
#include "bench/heavy_vault.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "bench/bench_vault.h"
#include "core/base/json.h"
#include "core/records/link.h"
#include "core/testing/shaped_vault.h"
#include "core/testing/temp_dir.h"

namespace mor::bench {

namespace {

// Aborting, rather than reporting, keeps a partly seeded vault from ever being measured.
void check(const Status& done) {
  if (done) return;
  std::fprintf(stderr, "seeding failed: %s\n", done.error().display().c_str());
  std::abort();
}

void run(sql::Connection& conn, const std::string& sql) { check(conn.exec(sql)); }

// Short form for splicing numbers into the SQL texts; integers need no quoting there.
std::string n(int64_t v) { return std::to_string(v); }

void seed_context(sql::Connection& conn, const std::string& ctx, int64_t size, int64_t t0) {
  check(testing::seed_shaped_context(conn, ctx, size, t0));
}

// The folder stays with the caller, who must keep it for as long as the returned vault is in use.
Vault open_in(const std::unique_ptr<testing::TempDir>& dir) {
  auto v = open_vault(dir->path() / "vault", "bench");
  if (!v) std::abort();
  return std::move(*v);
}

}  // namespace

// References handed out stay valid when other sizes are added, because a std::map does not move
// its elements. Nothing locks the map, so calls must not overlap. The size must be above 2,500: at
// that value spread is already 0, and it serves as a divisor below.
Vault& heavy_vault(int64_t thoughts) {
  static std::map<int64_t, std::pair<std::unique_ptr<testing::TempDir>, Vault>> vaults;
  if (auto it = vaults.find(thoughts); it != vaults.end()) return it->second.second;
  auto dir = std::make_unique<testing::TempDir>();
  Vault v = open_in(dir);
  auto& w = v.shared->writer;
  // Everything but ctx-mid scales with the vault; at 100,000 thoughts the figures of the header.
  const int64_t big = thoughts / 5, others = thoughts / 50 - 2, spread = thoughts - big - 2000;
  // At 100,000 thoughts, big is 20,000, others 1,998, spread 78,000 and deleted 10,000. The x rows
  // then run from 0 to 87,999 and those from 78,000 on are marked deleted. The related links take
  // their targets modulo spread, so they point at living rows.
  const int64_t deleted = thoughts / 10;
  // No lock is taken, since the vault is still local and no other thread can reach it.
  run(w, "BEGIN");
  run(w, "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " + n(others - 1) +
             ") INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) "
             "SELECT printf('ctx-%04d', i), 'Context ' || i, i, 1, 1 FROM k");
  run(w, "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES "
         "('ctx-big', 'The big one', 1, 1, 1), ('ctx-mid', 'A middling one', 1, 1, 1)");
  seed_context(w, "ctx-big", big, 1'000'000);
  seed_context(w, "ctx-mid", 2000, 1'000'000);
  // The rest spread over the other contexts, and a tenth as many deleted ones.
  run(w, "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " + n(spread + deleted - 1) +
             ") INSERT INTO entries(id, context_id, kind, body, created_at, updated_at, deleted_at) "
             "SELECT 'x' || i, printf('ctx-%04d', i % " + n(others) +
             "), CASE WHEN i % 9 = 0 THEN 'question' ELSE 'thought' END, "
             "'another thought ' || i, i * 10, 1, CASE WHEN i >= " + n(spread) + " THEN 5 END FROM k");
  // Links: related between neighbours in the big context and across contexts, up to 30 % with the answers.
  run(w, "INSERT INTO links(id, from_type, from_id, to_type, to_id, relation, created_at, updated_at) "
         "SELECT 'rel-' || e.rowid, 'entry', e.id, 'entry', 'x' || (e.rowid * 7 % " + n(spread) +
             "), 'related', e.created_at, 1 "
             "FROM entries e WHERE e.deleted_at IS NULL AND e.rowid % 4 = 0 LIMIT " +
             n(thoughts * 267 / 1000));
  // SQL's substr counts from 1, so the first four characters match the offsets 0 to 4. One
  // highlight per chosen row keeps the ids made from rowid distinct.
  run(w, "INSERT INTO highlights(id, entry_id, start_offset, end_offset, quoted_text, color, created_at, updated_at) "
         "SELECT 'h-' || rowid, id, 0, 4, substr(body, 1, 4), 'yellow', created_at, 1 FROM entries "
         "WHERE deleted_at IS NULL AND rowid % 5 = 1 LIMIT " + n(thoughts / 5));
  const int64_t notebooks = thoughts / 200;
  run(w, "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " + n(notebooks - 1) +
             ") INSERT INTO explorations(id, title, created_at, updated_at) "
             "SELECT 'nb-' || i, 'Notebook ' || i, i, 1 FROM k");
  // The remainder keeps the notebook number within those just made: with 500 notebooks, row 1503
  // goes to nb-3.
  run(w, "INSERT INTO exploration_thought_links(id, exploration_id, thought_id, created_at, updated_at) "
         "SELECT 'etl-' || rowid, 'nb-' || (rowid % " + n(notebooks) + "), id, 1, 1 FROM entries "
         "WHERE deleted_at IS NULL AND rowid % 10 = 3 LIMIT " + n(thoughts / 10));
  run(w, "COMMIT");
  // The folder comes first in the pair because members are destroyed in reverse order: the vault
  // goes before the folder it lives in.
  return vaults.emplace(thoughts, std::make_pair(std::move(dir), std::move(v))).first->second.second;
}

// Changes the vault of heavy_vault in place, so from then on heavy_vault returns the varied one
// for this size too. A benchmark that needs the plain vault has to run before.
Vault& varied_heavy_vault(int64_t thoughts) {
  static std::map<int64_t, bool> varied;
  Vault& vault = heavy_vault(thoughts);
  if (varied[thoughts]) return vault;
  // Can be set ahead of the work, as a failed step below ends the process and leaves no vault
  // wrongly marked.
  varied[thoughts] = true;
  {
    // Needed here, unlike while building, because this vault may already have been handed out.
    std::lock_guard lock(vault.shared->writer_mutex);
    auto& w = vault.shared->writer;
    run(w, "BEGIN");
    check(testing::vary_thoughts(w, "ctx-big", "ctx-0001"));
    check(testing::vary_thoughts(w, "ctx-mid", "ctx-0002"));
    run(w, "UPDATE contexts SET parent_id = 'ctx-big' WHERE id IN ('ctx-0003', 'ctx-0004')");
    run(w, "COMMIT");
  }
  // Given the whole vault and not the connection, so it runs after the commit and outside the lock
  // above.
  check(testing::surround_context(vault, "ctx-big"));
  return vault;
}

// Holds a single context with all the thoughts, in a map of its own, so an equal size in
// heavy_vault is a different vault.
Vault& small_vault(int64_t thoughts) {
  static std::map<int64_t, std::pair<std::unique_ptr<testing::TempDir>, Vault>> vaults;
  if (auto it = vaults.find(thoughts); it != vaults.end()) return it->second.second;
  auto dir = std::make_unique<testing::TempDir>();
  Vault v = open_in(dir);
  run(v.shared->writer, "BEGIN");
  run(v.shared->writer, "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) "
                        "VALUES ('ctx-small', 'Small', 1, 1, 1)");
  seed_context(v.shared->writer, "ctx-small", thoughts, 1'000'000);
  run(v.shared->writer, "COMMIT");
  return vaults.emplace(thoughts, std::make_pair(std::move(dir), std::move(v))).first->second.second;
}

// The ids travel as one JSON array in one parameter, so the same statement text serves a page of
// any length, and an empty page simply matches no rows. The array is made before the timed part.
void time_bare_select(benchmark::State& state, const Vault& vault, const std::vector<Entry>& page) {
  Json ids = Json::array();
  for (const Entry& e : page) ids.push_back(e.id);
  const std::string array = dump_compact(ids);
  timed(state, [&] {
    with_reader(*vault.shared, [&](sql::Connection& conn) {
      auto stmt = conn.cached("SELECT " + std::string(kEntryColumns) +
                              " FROM entries WHERE id IN (SELECT value FROM json_each(?1)) ORDER BY created_at, id");
      stmt->bind(1, array);
      while (*stmt->step()) benchmark::DoNotOptimize(stmt->text(3));
    });
  });
}

// Links are read once by their source and once by their target, so a link between two entries of
// the page is fetched twice. The five texts are put together before timing starts.
void time_bare_selects_with_marks(benchmark::State& state, const Vault& vault, const std::vector<Entry>& page) {
  Json ids = Json::array();
  for (const Entry& e : page) ids.push_back(e.id);
  const std::string array = dump_compact(ids);
  const std::string sqls[] = {
      "SELECT " + std::string(kEntryColumns) +
          " FROM entries WHERE id IN (SELECT value FROM json_each(?1)) ORDER BY created_at, id",
      "SELECT id, entry_id, start_offset, end_offset, quoted_text, color, resolved, created_at FROM highlights "
      "WHERE deleted_at IS NULL AND entry_id IN (SELECT value FROM json_each(?1))",
      "SELECT t.thought_id, x.id, x.title FROM exploration_thought_links t JOIN explorations x ON x.id = "
      "t.exploration_id WHERE t.deleted_at IS NULL AND x.deleted_at IS NULL AND t.thought_id IN (SELECT value FROM "
      "json_each(?1))",
      "SELECT " + std::string(kLinkColumns) +
          " FROM links WHERE deleted_at IS NULL AND from_type = 'entry' AND from_id IN (SELECT value FROM json_each(?1))",
      "SELECT " + std::string(kLinkColumns) +
          " FROM links WHERE deleted_at IS NULL AND to_type = 'entry' AND to_id IN (SELECT value FROM json_each(?1))"};
  timed(state, [&] {
    // One reader connection serves all five statements of a pass.
    with_reader(*vault.shared, [&](sql::Connection& conn) {
      for (const std::string& sql : sqls) {
        auto stmt = conn.cached(sql);
        stmt->bind(1, array);
        while (*stmt->step()) benchmark::DoNotOptimize(stmt->text(0));
      }
    });
  });
}

}  // namespace mor::bench
