/*
 * Lists the notebooks that draw on a context. One query finds them and puts them in order, then
 * each one's tree is loaded to fill in its title, its number of notes and the other contexts it
 * uses. All of this runs over one reader connection, and the order of the query is kept in the
 * result.
 */
#include "core/services/notebooks/context_notebooks.h"

#include <algorithm>

#include "core/services/proposals/notebook_tree.h"

namespace mor {

namespace {

// The three ways of drawing on a context are EXISTS tests and not joins, so a notebook that
// matches in several ways still gives one row. In SQLite MAX with two arguments is null if either
// one is, hence the COALESCE to 0 for a notebook without notes. Notebooks with equal times are
// ordered by id, which keeps the list stable between calls.
constexpr std::string_view kFedNotebooksSql =
    "SELECT x.id, x.destination, MAX(x.updated_at, COALESCE((SELECT MAX(n.updated_at) FROM exploration_notes n "
    "WHERE n.exploration_id = x.id), 0)) AS worked "
    "FROM explorations x WHERE x.deleted_at IS NULL AND ("
    "EXISTS (SELECT 1 FROM exploration_contexts k WHERE k.exploration_id = x.id "
    "AND k.context_id = ?1 AND k.deleted_at IS NULL) "
    "OR EXISTS (SELECT 1 FROM exploration_thought_links l JOIN entries e ON e.id = l.thought_id "
    "WHERE l.exploration_id = x.id AND l.deleted_at IS NULL AND e.context_id = ?1) "
    "OR EXISTS (SELECT 1 FROM exploration_note_sources s JOIN exploration_notes n ON n.id = s.note_id "
    "WHERE n.exploration_id = x.id AND s.context_id = ?1)) "
    "ORDER BY worked DESC, x.id DESC";

struct FedNotebook {
  std::string id;
  bool in_knowledge = false;
  int64_t worked = 0;
};

Result<std::vector<FedNotebook>> fed_notebooks(sql::Connection& conn, std::string_view context_id) {
  MOR_ASSIGN(auto stmt, conn.cached(kFedNotebooksSql));
  stmt.bind(1, context_id);
  std::vector<FedNotebook> out;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return out;
    FedNotebook n;
    MOR_ASSIGN(n.id, stmt.text(0));
    MOR_ASSIGN(auto destination, stmt.optional_text(1));
    // The column may be null, and an empty optional never equals the word, so such a notebook
    // counts as not in knowledge.
    n.in_knowledge = destination == "knowledge";
    MOR_ASSIGN(n.worked, stmt.integer(2));
    out.push_back(std::move(n));
  }
}

// The live context's title, or none for a missing or deleted one.
Result<std::optional<std::string>> live_context_title(sql::Connection& conn, const std::string& id) {
  MOR_ASSIGN(auto stmt, conn.prepare("SELECT title FROM contexts WHERE id = ?1 AND deleted_at IS NULL"));
  stmt.bind(1, id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return std::optional<std::string>{};
  MOR_ASSIGN(std::string title, stmt.text(0));
  return std::optional<std::string>(std::move(title));
}

}  // namespace

Result<std::vector<NotebookSummary>> context_notebooks(const Vault& vault, std::string_view context_id) {
  return with_reader(*vault.shared, [&](sql::Connection& conn) -> Result<std::vector<NotebookSummary>> {
    MOR_ASSIGN(std::vector<FedNotebook> fed, fed_notebooks(conn, context_id));
    std::vector<NotebookSummary> out;
    out.reserve(fed.size());
    for (const FedNotebook& n : fed) {
      MOR_ASSIGN(NotebookTree tree, load_notebook_tree(conn, n.id));
      NotebookSummary s;
      s.id = n.id;
      // Just the title is moved out of the tree; its notes and contexts are still read below.
      s.title = std::move(tree.title);
      s.notes = static_cast<int64_t>(tree.notes.size());
      s.updated_at = n.worked;
      s.in_knowledge = n.in_knowledge;
      for (const std::string& other : tree.contexts) {
        if (other == context_id) continue;
        MOR_ASSIGN(auto title, live_context_title(conn, other));
        // A deleted context has no live title and is left out without a gap. Two live contexts
        // with the same title both stay in the list.
        if (title) s.also_from.push_back(std::move(*title));
      }
      std::sort(s.also_from.begin(), s.also_from.end());
      out.push_back(std::move(s));
    }
    return out;
  });
}

}  // namespace mor
