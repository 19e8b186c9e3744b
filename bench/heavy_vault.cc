#include "bench/heavy_vault.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "core/testing/temp_dir.h"

namespace mor::bench {

namespace {

void run(sql::Connection& conn, const std::string& sql) {
  if (auto done = conn.exec(sql); !done) {
    std::fprintf(stderr, "seeding failed: %s\n", done.error().display().c_str());
    std::abort();
  }
}

std::string n(int64_t v) { return std::to_string(v); }

// One context of `size` thoughts: 30 % roots (a third of them questions), 55 %
// in chains of five beneath the roots, 15 % answers to the questions.
void seed_context(sql::Connection& conn, const std::string& ctx, int64_t size, int64_t t0) {
  const int64_t roots = size * 30 / 100, chained = size * 55 / 100, answers = size - roots - chained;
  const int64_t questions = roots / 3;
  const std::string p = ctx + "-";
  run(conn, "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " + n(roots - 1) +
                ") INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) SELECT '" + p +
                "r' || i, '" + ctx + "', CASE WHEN i < " + n(questions) +
                " THEN 'question' WHEN i % 7 = 0 THEN 'action' ELSE 'thought' END, "
                "'a root thought with some words ' || i, " + n(t0) + " + i * 1000, " + n(t0) + " FROM k");
  run(conn, "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " + n(chained - 1) +
                ") INSERT INTO entries(id, context_id, kind, body, created_at, updated_at, parent_id) SELECT '" + p +
                "c' || i, '" + ctx + "', CASE WHEN i % 11 = 0 THEN 'question' ELSE 'observation' END, "
                "'a thought beneath ' || i, " + n(t0) + " + (i / 5) * 1000 + 1 + i % 5, " + n(t0) +
                ", CASE WHEN i % 5 = 0 THEN '" + p + "r' || ((i / 5) % " + n(roots) + ") ELSE '" + p +
                "c' || (i - 1) END FROM k");
  run(conn, "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " + n(answers - 1) +
                ") INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) SELECT '" + p + "a' || i, '" +
                ctx + "', 'thought', 'an answer ' || i, " + n(t0) + " + (i % " + n(questions) + ") * 1000 + 500, " +
                n(t0) + " FROM k");
  run(conn, "INSERT INTO links(id, from_type, from_id, to_type, to_id, relation, created_at, updated_at) "
            "SELECT 'ans-' || e.id, 'entry', e.id, 'entry', '" + p + "r' || (CAST(substr(e.id, " +
                n(static_cast<int64_t>(p.size()) + 2) + ") AS INTEGER) % " + n(questions) +
                "), 'answers', e.created_at, 1 FROM entries e WHERE e.context_id = '" + ctx + "' AND e.id LIKE '" + p +
                "a%'");
}

Vault open_in(const std::unique_ptr<testing::TempDir>& dir) {
  auto v = open_vault(dir->path() / "vault", "bench");
  if (!v) std::abort();
  return std::move(*v);
}

}  // namespace

Vault& heavy_vault() {
  static std::unique_ptr<testing::TempDir> dir = std::make_unique<testing::TempDir>();
  static Vault vault = [] {
    Vault v = open_in(dir);
    auto& w = v.shared->writer;
    run(w, "BEGIN");
    run(w, "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < 1997) "
           "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) "
           "SELECT printf('ctx-%04d', i), 'Context ' || i, i, 1, 1 FROM k");
    run(w, "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES "
           "('ctx-big', 'The big one', 1, 1, 1), ('ctx-mid', 'A middling one', 1, 1, 1)");
    seed_context(w, "ctx-big", 20000, 1'000'000);
    seed_context(w, "ctx-mid", 2000, 1'000'000);
    // The rest of the 100,000 spread over the other contexts, and 10,000 deleted ones.
    run(w, "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < 87999) "
           "INSERT INTO entries(id, context_id, kind, body, created_at, updated_at, deleted_at) "
           "SELECT 'x' || i, printf('ctx-%04d', i % 1998), CASE WHEN i % 9 = 0 THEN 'question' ELSE 'thought' END, "
           "'another thought ' || i, i * 10, 1, CASE WHEN i >= 78000 THEN 5 END FROM k");
    // Links: related between neighbours in the big context and across contexts, up to 30,000 with the answers.
    run(w, "INSERT INTO links(id, from_type, from_id, to_type, to_id, relation, created_at, updated_at) "
           "SELECT 'rel-' || e.rowid, 'entry', e.id, 'entry', 'x' || (e.rowid * 7 % 78000), 'related', e.created_at, 1 "
           "FROM entries e WHERE e.deleted_at IS NULL AND e.rowid % 4 = 0 LIMIT " +
               n(30000 - 3000 - 300));
    run(w, "INSERT INTO highlights(id, entry_id, start_offset, end_offset, quoted_text, color, created_at, updated_at) "
           "SELECT 'h-' || rowid, id, 0, 4, substr(body, 1, 4), 'yellow', created_at, 1 FROM entries "
           "WHERE deleted_at IS NULL AND rowid % 5 = 1 LIMIT 20000");
    run(w, "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < 499) "
           "INSERT INTO explorations(id, title, created_at, updated_at) SELECT 'nb-' || i, 'Notebook ' || i, i, 1 FROM k");
    run(w, "INSERT INTO exploration_thought_links(id, exploration_id, thought_id, created_at, updated_at) "
           "SELECT 'etl-' || rowid, 'nb-' || (rowid % 500), id, 1, 1 FROM entries "
           "WHERE deleted_at IS NULL AND rowid % 10 = 3 LIMIT 10000");
    run(w, "COMMIT");
    return v;
  }();
  return vault;
}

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

}  // namespace mor::bench
