/*
 * Runs a global search as a list of full-text statements inside one read transaction. search_vault
 * turns the query into a match text, then walks the list from search_statements: each entry brings
 * its SQL, the function that reads its rows and the SearchResults member its hits go to, so the
 * loop needs no case for any kind. The live and archive lists are built on first use and shared by
 * later calls. The column order of each SELECT must agree with the mapper paired with it in
 * statement_list.
 */
#include "core/services/search/search_vault.h"

#include <string>

#include "core/services/search/search_terms.h"
#include "core/vault/read_tx.h"

namespace mor {

namespace {

// The statements whose filters the Archive switch turns around.
struct FilteredStatements {
  std::string contexts;
  std::string entries;
  std::string captures;
  std::string refs;
  std::string checkpoints;
};

// Joins fixed SQL text with two filters that are literals in this file; the user's words arrive
// only through the bound ?1. The context filter names the alias c, so each statement that takes it
// must join contexts as c. The captures statement joins no contexts and takes its own filter on k.
FilteredStatements build_statements(std::string_view context_filter, std::string_view capture_filter) {
  std::string cf(context_filter);
  // In FTS5, column -1 lets snippet choose the column to quote, and its last number is the
  // greatest length in tokens. bm25 gives lower values to better matches, so plain ascending order
  // puts the best first. Its weights follow the table's columns: in entries_fts a hit in the first
  // counts four times one in the second.
  return {
      .contexts = "SELECT c.id, c.title, snippet(contexts_fts, -1, '«', '»', '…', 14), c.finished, c.updated_at "
                  "FROM contexts_fts JOIN contexts c ON c.rid = contexts_fts.rowid "
                  "WHERE contexts_fts MATCH ?1 AND c.deleted_at IS NULL AND " + cf +
                  " ORDER BY bm25(contexts_fts, 10.0, 2.0, 2.0, 2.0, 1.0, 3.0) LIMIT ?2",
      .entries = "SELECT e.id, e.context_id, c.title, e.kind, e.body, snippet(entries_fts, -1, '«', '»', '…', 16), "
                 "e.updated_at FROM entries_fts JOIN entries e ON e.rid = entries_fts.rowid "
                 "JOIN contexts c ON c.id = e.context_id AND c.deleted_at IS NULL AND " + cf +
                 " WHERE entries_fts MATCH ?1 AND e.deleted_at IS NULL "
                 "ORDER BY bm25(entries_fts, 4.0, 1.0) LIMIT ?2",
      .captures = "SELECT k.id, k.body, snippet(captures_fts, -1, '«', '»', '…', 16), k.triage_state, k.updated_at "
                  "FROM captures_fts JOIN captures k ON k.rid = captures_fts.rowid "
                  "WHERE captures_fts MATCH ?1 AND k.deleted_at IS NULL AND " + std::string(capture_filter) +
                  " ORDER BY bm25(captures_fts) LIMIT ?2",
      .refs = "SELECT x.id, x.context_id, c.title, x.kind, x.title, x.locator, "
              "snippet(refs_fts, -1, '«', '»', '…', 12), x.updated_at "
              "FROM refs_fts JOIN refs x ON x.rid = refs_fts.rowid "
              "JOIN contexts c ON c.id = x.context_id AND c.deleted_at IS NULL AND " + cf +
              " WHERE refs_fts MATCH ?1 AND x.deleted_at IS NULL ORDER BY bm25(refs_fts) LIMIT ?2",
      .checkpoints = "SELECT k.id, k.context_id, c.title, k.kind, snippet(checkpoints_fts, -1, '«', '»', '…', 16), "
                     "k.created_at FROM checkpoints_fts JOIN checkpoints k ON k.rid = checkpoints_fts.rowid "
                     "JOIN contexts c ON c.id = k.context_id AND c.deleted_at IS NULL AND " + cf +
                     " WHERE checkpoints_fts MATCH ?1 AND k.deleted_at IS NULL "
                     "ORDER BY bm25(checkpoints_fts) LIMIT ?2",
  };
}

const FilteredStatements& live_statements() {
  // The SearchStatement views point into these strings, so they must live as long as the statement
  // lists; a static local does, and its first construction is thread-safe.
  static const FilteredStatements live = build_statements("c.archived_at IS NULL", "k.triage_state <> 'dismissed'");
  return live;
}

const FilteredStatements& put_away_statements() {
  static const FilteredStatements put_away =
      build_statements("c.archived_at IS NOT NULL", "k.triage_state = 'dismissed'");
  return put_away;
}

// A NULL destination fails the comparison with 'knowledge', so such a row stays out as well.
constexpr std::string_view kNotebooksSql =
    "SELECT x.id, x.title, snippet(explorations_fts, -1, '«', '»', '…', 12), x.updated_at "
    "FROM explorations_fts JOIN explorations x ON x.rid = explorations_fts.rowid "
    "WHERE explorations_fts MATCH ?1 AND x.deleted_at IS NULL AND x.destination = 'knowledge' "
    "ORDER BY bm25(explorations_fts) LIMIT ?2";

// The notebook is joined under the same conditions, so deleting it or moving it out of knowledge
// hides its notes too.
constexpr std::string_view kNotesSql =
    "SELECT n.id, n.title, n.body, snippet(exploration_notes_fts, -1, '«', '»', '…', 16), n.updated_at, "
    "x.id, x.title, n.origin_kind, n.generated_hash "
    "FROM exploration_notes_fts JOIN exploration_notes n ON n.rid = exploration_notes_fts.rowid "
    "JOIN explorations x ON x.id = n.exploration_id AND x.deleted_at IS NULL AND x.destination = 'knowledge' "
    "WHERE exploration_notes_fts MATCH ?1 AND n.deleted_at IS NULL "
    "ORDER BY bm25(exploration_notes_fts, 4.0, 1.0) LIMIT ?2";

std::vector<SearchStatement> statement_list(bool archived) {
  const FilteredStatements& sql = archived ? put_away_statements() : live_statements();
  std::vector<SearchStatement> list = {
      {sql.contexts, context_hit_from_row, &SearchResults::contexts},
      {sql.entries, entry_hit_from_row, &SearchResults::entries},
      {sql.captures, capture_hit_from_row, &SearchResults::captures},
      {sql.refs, ref_hit_from_row, &SearchResults::references},
      {sql.checkpoints, checkpoint_hit_from_row, &SearchResults::checkpoints},
  };
  if (!archived) {
    // The order matters: both statements append to notes, and running this one first puts the
    // notebooks ahead.
    list.push_back({kNotebooksSql, notebook_hit_from_row, &SearchResults::notes});
    list.push_back({kNotesSql, note_hit_from_row, &SearchResults::notes});
  }
  return list;
}

}  // namespace

std::span<const SearchStatement> search_statements(bool archived) {
  static const std::vector<SearchStatement> live = statement_list(false);
  static const std::vector<SearchStatement> put_away = statement_list(true);
  return archived ? put_away : live;
}

Result<SearchResults> search_vault(const Vault& vault, std::string_view query, std::optional<int64_t> limit,
                                   bool archived) {
  std::optional<std::string> match = fts_prefix_terms(query);
  if (!match) return SearchResults{};
  const int64_t n = limit.value_or(kDefaultSearchLimit);
  // All statements read in one transaction, so a write that lands between two of them can't make
  // the lists disagree.
  return with_read_tx(*vault.shared, [&](sql::Connection& conn) -> Result<SearchResults> {
    SearchResults results;
    for (const SearchStatement& statement : search_statements(archived)) {
      // A failure in preparing, stepping or mapping leaves the lambda with the error, so the
      // caller never gets partly filled results.
      MOR_ASSIGN(auto stmt, conn.cached(statement.sql));
      stmt.bind(1, *match).bind(2, n);
      std::vector<SearchHit>& into = results.*statement.list;
      for (;;) {
        MOR_ASSIGN(bool row, stmt.step());
        if (!row) break;
        MOR_ASSIGN(SearchHit hit, statement.hit_from_row(stmt));
        into.push_back(std::move(hit));
      }
    }
    return results;
  });
}

}  // namespace mor
