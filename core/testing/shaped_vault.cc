/*
 * Fills a vault by bulk SQL in stages: thoughts with their answer links, then changes of state,
 * then notebooks and links, then the surroundings. Later stages pick rows by what earlier ones
 * left, such as deleted marks and kinds, so seeding comes first and vary_thoughts goes before
 * link_thoughts. Variety comes from remainders of a row's number, with no random choice. Most row
 * sets come from a recursive query k that counts i up from 0.
 */
#include "core/testing/shaped_vault.h"

#include <initializer_list>

#include "core/services/checkpoints/create_checkpoint.h"
#include "core/vault/write_tx.h"

// The statement lists below write each statement over several lines, which the
// missing-comma check takes for a forgotten comma between two items.
// NOLINTBEGIN(bugprone-suspicious-missing-comma)
namespace mor::testing {

namespace {

std::string n(int64_t v) { return std::to_string(v); }

// Runs each statement with ?1 bound to `first` and ?2 to `second` where they appear.
Status run_each(sql::Connection& conn, std::initializer_list<std::string_view> statements, const std::string& first,
                const std::string& second = {}) {
  for (std::string_view sql : statements) {
    MOR_ASSIGN(auto stmt, conn.prepare(sql));
    // This is the highest parameter number in the statement. Binding ?2 where only ?1 appears
    // would be out of range, so each bind is made only when the count reaches it.
    const int params = sqlite3_bind_parameter_count(stmt.raw());
    if (params >= 1) stmt.bind(1, first);
    if (params >= 2) stmt.bind(2, second);
    MOR_TRY(stmt.run());
  }
  return {};
}

}  // namespace

Status seed_shaped_context(sql::Connection& conn, const std::string& ctx, int64_t size, int64_t t0) {
  // Answers take what rounding leaves, so the three counts add up to size: 1000 gives 300 roots,
  // 550 chained and 150 answers, with 100 of the roots as questions. The counting queries yield
  // row 0 before they test their limit, so each count should be at least 1; size 10 is enough,
  // with 3, 5, 2 and 1.
  const int64_t roots = size * 30 / 100, chained = size * 55 / 100, answers = size - roots - chained;
  const int64_t questions = roots / 3;
  const std::string p = ctx + "-";
  // Questions come first, because the answers find theirs by number. With 100 questions, r99 is a
  // question, r104 a thought and r105 an action, since 105 divides by 7.
  MOR_TRY(conn.exec("WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " + n(roots - 1) +
                    ") INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) SELECT '" + p +
                    "r' || i, '" + ctx + "', CASE WHEN i < " + n(questions) +
                    " THEN 'question' WHEN i % 7 = 0 THEN 'action' ELSE 'thought' END, "
                    "'a root thought with some words ' || i, " + n(t0) + " + i * 1000, " + n(t0) + " FROM k"));
  // i / 5 is the chain and i % 5 the place in it. c10 hangs under r2, c11 under c10, and so on to
  // c14; c15 starts the next chain under r3. c12 is created at t0 + 2003, after c11 at t0 + 2002
  // and r2 at t0 + 2000, so a child is later than its parent.
  MOR_TRY(conn.exec("WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " + n(chained - 1) +
                    ") INSERT INTO entries(id, context_id, kind, body, created_at, updated_at, parent_id) SELECT '" +
                    p + "c' || i, '" + ctx + "', CASE WHEN i % 11 = 0 THEN 'question' ELSE 'observation' END, "
                    "'a thought beneath ' || i, " + n(t0) + " + (i / 5) * 1000 + 1 + i % 5, " + n(t0) +
                    ", CASE WHEN i % 5 = 0 THEN '" + p + "r' || ((i / 5) % " + n(roots) + ") ELSE '" + p +
                    "c' || (i - 1) END FROM k"));
  // With 100 questions, a103 belongs to r3 and is created at t0 + 3500, half a second after it.
  MOR_TRY(conn.exec("WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " + n(answers - 1) +
                    ") INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) SELECT '" + p +
                    "a' || i, '" + ctx + "', 'thought', 'an answer ' || i, " + n(t0) + " + (i % " + n(questions) +
                    ") * 1000 + 500, " + n(t0) + " FROM k"));
  // The question is worked out again from the answer's id, with the same remainder as above. For
  // the prefix "ctx-" of 4 characters the letter a is character 5, as substr counts from 1, so the
  // digits start at 6, which is the size plus 2.
  return conn.exec("INSERT INTO links(id, from_type, from_id, to_type, to_id, relation, created_at, updated_at) "
                   "SELECT 'ans-' || e.id, 'entry', e.id, 'entry', '" + p + "r' || (CAST(substr(e.id, " +
                   n(static_cast<int64_t>(p.size()) + 2) + ") AS INTEGER) % " + n(questions) +
                   "), 'answers', e.created_at, 1 FROM entries e WHERE e.context_id = '" + ctx + "' AND e.id LIKE '" +
                   p + "a%'");
}

// The remainders keep the states apart: rid % 6 = 4 means rid % 3 = 1, so no row is both dropped
// and resolved or superseded. An observation with rid 17 becomes a decision (17 % 4 = 1, 17 % 5 =
// 2) and is then superseded (17 % 3 = 2). A question with rid 14 is neither resolved nor dropped,
// so if open it is put in progress. Rid 60 is deleted; rid 72 is moved, and the test on deleted_at
// keeps deleted rows from being moved too.
Status vary_thoughts(sql::Connection& conn, const std::string& ctx, const std::string& moved_to) {
  // Kinds first, then states, then the flags the triggers allow only on some kinds and states.
  return run_each(
      conn,
      {
          "UPDATE entries SET kind = CASE rid % 5 WHEN 0 THEN 'insight' WHEN 1 THEN 'fact' WHEN 2 THEN 'decision' "
          "WHEN 3 THEN 'action' ELSE 'thought' END WHERE context_id = ?1 AND kind = 'observation' AND rid % 4 = 1",
          "UPDATE entries SET state = 'resolved', resolved_at = created_at + 777 "
          "WHERE context_id = ?1 AND kind IN ('question', 'action') AND rid % 3 = 0",
          "UPDATE entries SET state = 'dropped' "
          "WHERE context_id = ?1 AND kind IN ('question', 'insight', 'fact', 'decision') AND rid % 6 = 4",
          "UPDATE entries SET state = 'superseded' WHERE context_id = ?1 AND kind = 'decision' AND rid % 3 = 2",
          "UPDATE entries SET in_progress = 1 "
          "WHERE context_id = ?1 AND kind IN ('question', 'action') AND state = 'open' AND rid % 4 = 2",
          "UPDATE entries SET considered = 1 WHERE context_id = ?1 AND kind IN ('thought', 'observation') "
          "AND rid % 6 = 1",
          // Deleted roots, chain members (their children stand at the top again), questions and answers.
          "UPDATE entries SET deleted_at = created_at + 999 WHERE context_id = ?1 AND rid % 53 = 7",
          "UPDATE entries SET moved_to = ?2, moved_at = created_at + 555 "
          "WHERE context_id = ?1 AND deleted_at IS NULL AND rid % 61 = 11",
          "UPDATE links SET deleted_at = 2 WHERE relation = 'answers' AND from_type = 'entry' "
          "AND from_id IN (SELECT id FROM entries WHERE context_id = ?1 AND rid % 17 = 3)",
      },
      ctx, moved_to);
}

Status link_thoughts(sql::Connection& conn, const std::string& ctx, int64_t notebooks) {
  const std::string nb = ctx + "-nb-";
  // A CASE without ELSE gives NULL, so all notebooks but number 3 stay live.
  MOR_TRY(conn.exec("WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " + n(notebooks - 1) +
                    ") INSERT INTO explorations(id, title, created_at, updated_at, deleted_at) SELECT '" + nb +
                    "' || i, 'Notebook ' || i, i, 1, CASE WHEN i = 3 THEN 9 END FROM k"));
  MOR_TRY(conn.exec("INSERT INTO exploration_notes(id, exploration_id, title, body, position, created_at, updated_at) "
                    "SELECT id || '-note', id, 'Note', 'a note body', 0, 1, 1 FROM explorations WHERE id LIKE '" + nb +
                    "%'"));
  // With 8 notebooks, rid 13 is linked to notebook 5, and rid 63 to notebook 7 by a link marked
  // deleted, as 63 divides by 7. Rid 8 is related to rid 11; where no row has rid + 3, the join
  // makes no link. Highlights cover offsets 0 to 4 and quote the same four characters of the body.
  // Ids such as 'etl-13' hold only the rid, so a second call for the same context would repeat
  // them.
  return run_each(
      conn,
      {
          "INSERT INTO exploration_thought_links(id, exploration_id, thought_id, created_at, updated_at, deleted_at) "
          "SELECT 'etl-' || rid, ?2 || (rid % " + n(notebooks) + "), id, 1, 1, CASE WHEN rid % 7 = 0 THEN 4 END "
          "FROM entries WHERE context_id = ?1 AND deleted_at IS NULL AND rid % 10 = 3",
          "INSERT INTO links(id, from_type, from_id, to_type, to_id, relation, created_at, updated_at, deleted_at) "
          "SELECT 'rel-' || e.rid, 'entry', e.id, 'entry', o.id, 'related', e.created_at, 1, "
          "CASE WHEN e.rid % 9 = 0 THEN 3 END FROM entries e JOIN entries o ON o.rid = e.rid + 3 "
          "WHERE e.context_id = ?1 AND e.rid % 8 = 0",
          "INSERT INTO links(id, from_type, from_id, to_type, to_id, relation, created_at, updated_at) "
          "SELECT 'ctx-link-' || rid, 'context', ?1, 'entry', id, 'related', created_at, 1 "
          "FROM entries WHERE context_id = ?1 AND rid % 40 = 1",
          "INSERT INTO links(id, from_type, from_id, to_type, to_id, relation, created_at, updated_at) "
          "SELECT 'to-ctx-' || rid, 'entry', id, 'context', ?1, 'related', created_at, 1 "
          "FROM entries WHERE context_id = ?1 AND rid % 45 = 2",
          "INSERT INTO highlights(id, entry_id, start_offset, end_offset, quoted_text, color, created_at, updated_at, "
          "deleted_at) SELECT 'h-' || rid, id, 0, 4, substr(body, 1, 4), 'yellow', created_at, 1, "
          "CASE WHEN rid % 3 = 0 THEN 5 END FROM entries WHERE context_id = ?1 AND rid % 5 = 1",
      },
      ctx, nb);
}

Status surround_context(const Vault& vault, const std::string& ctx) {
  VaultShared& shared = *vault.shared;
  const int64_t clock_before = shared.clock_override.load();
  // Checkpoints at fixed times inside the context's history, the last one automatic.
  const std::pair<CheckpointKind, int64_t> made[] = {
      {CheckpointKind::Manual, 1'000'000 + 300'000}, {CheckpointKind::Manual, 1'000'000 + 3'000'000},
      {CheckpointKind::Auto, 1'000'000 + 4'500'000}};
  // For a context seeded with t0 = 1,000,000 these times match roots 300, 3000 and 4500. The last
  // lies inside the history only if there are more than 4500 roots, which takes a size above
  // 15,000.
  for (const auto& [kind, at] : made) {
    shared.clock_override = at;
    MOR_TRY(write_tx(vault, [&](WriteTx& tx) { return create_checkpoint(tx, ctx, kind, "left at " + n(at)); }));
  }
  // The earlier value is put back, so a caller that set a clock of its own keeps it.
  shared.clock_override = clock_before;
  // The statements below use the shared writer connection directly, so its mutex is held until the
  // last has run.
  std::lock_guard lock(shared.writer_mutex);
  sql::Connection& w = shared.writer;
  // Several times repeat on purpose of the remainders: tasks 0 and 15 are both dismissed at 300,
  // so sorting by time alone leaves ties. The folder Shelf is inserted before Inner, which names
  // it as parent. Session w1 spans 3,600,000 ms but has a gap of 600,000 between its intervals, so
  // its duration is 1,200,000 + 1,800,000 = 3,000,000. Session w2 runs half an hour to each side
  // of a UTC midnight, so it falls on two days.
  return run_each(
      w,
      {
          // Ids of their own instead of the random ones, so that the same seed gives the same replies.
          "UPDATE checkpoints SET id = ?1 || '-checkpoint-' || rid WHERE context_id = ?1",
          "UPDATE contexts SET next_action = 'plane the second board', scratchpad = 'notes in the margin' "
          "WHERE id = ?1",
          "INSERT INTO refs(id, context_id, kind, title, locator, created_at, updated_at, deleted_at) VALUES "
          "(?1 || '-ref-1', ?1, 'url', 'Timber guide', 'https://guide.example/timber', 5, 5, NULL), "
          "(?1 || '-ref-2', ?1, 'text', 'Measurements', 'two by four', 6, 6, NULL), "
          "(?1 || '-ref-3', ?1, 'url', 'Gone', 'https://gone.example', 7, 7, 8)",
          "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < 29) "
          "INSERT INTO captures(id, raw_text, during_context_id, created_at, updated_at, done_at, triage_state, "
          "triaged_at) SELECT ?1 || '-task-' || i, 'a task noted during the work ' || i, ?1, 100 + i, 100 + i, "
          "CASE WHEN i % 4 = 0 THEN 200 END, CASE WHEN i % 5 = 0 THEN 'dismissed' ELSE 'inbox' END, "
          "CASE WHEN i % 5 = 0 THEN 300 - i % 3 END FROM k",
          "UPDATE captures SET parent_id = ?1 || '-task-1' WHERE id IN (?1 || '-task-2', ?1 || '-task-3')",
          "INSERT INTO folders(id, name, created_at, updated_at, archived_at) VALUES "
          "(?1 || '-shelf', 'Shelf', 1, 1, 50), (?1 || '-bench', 'bench', 2, 2, 50), (?1 || '-live', 'Live', 3, 3, NULL)",
          "INSERT INTO folders(id, parent_id, name, created_at, updated_at, archived_at) VALUES "
          "(?1 || '-inner', ?1 || '-shelf', 'Inner', 4, 4, 50)",
          "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < 11) "
          "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, folder_id, archived_at, finished) "
          "SELECT ?1 || '-old-' || i, CASE i % 3 WHEN 0 THEN 'beta ' ELSE 'Alpha ' END || i, 10 + i % 4, 1, 1, "
          "CASE WHEN i % 2 = 0 THEN ?1 || '-shelf' END, 40 + i % 3, CASE WHEN i % 4 = 0 THEN 'completed' END FROM k",
          "INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) "
          "SELECT c.id || '-t', c.id, 'question', 'an old question', 5, 5 FROM contexts c WHERE c.id LIKE ?1 || '-old-%'",
          "INSERT INTO work_sessions(id, mode, state, started_at, ended_at, duration_ms, stop_reason, device_id) "
          "VALUES (?1 || '-w1', 'deep', 'stopped', 86400000, 86400000 + 3600000, 3000000, 'stopped', 'bench'), "
          "(?1 || '-w2', 'shallow', 'stopped', 86400000 * 2 - 1800000, 86400000 * 2 + 1800000, 3600000, 'stopped', "
          "'other')",
          "INSERT INTO work_intervals(session_id, started_at, ended_at) VALUES "
          "(?1 || '-w1', 86400000, 86400000 + 1200000), (?1 || '-w1', 86400000 + 1800000, 86400000 + 3600000), "
          "(?1 || '-w2', 86400000 * 2 - 1800000, 86400000 * 2 + 1800000)",
      },
      ctx);
}

}  // namespace mor::testing
// NOLINTEND(bugprone-suspicious-missing-comma)
