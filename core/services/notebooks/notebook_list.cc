/*
 * Answers the notebook list with one SQL statement, run through with_reader. notebook_list_pattern
 * turns the typed query into a LIKE pattern, list_notebooks binds it with the thought id and the
 * row limit, and list_item_from_row copies each row out. Filtering, sorting and limiting are done
 * in SQL, so rows are kept in the order they arrive.
 */
#include "core/services/notebooks/notebook_list.h"

#include "core/base/text.h"

namespace mor {

// One pass over the notes gathers each notebook's live count and newest time
// (deleted notes count for the time, and no index covers them); the link
// counts and the text filter are subqueries per notebook. A pattern with a
// leading "%" cannot use an index, so the list reads every live notebook.
const std::string_view kNotebookListSql =
    "SELECT x.id, x.title, COALESCE(s.live, 0), "
    "(SELECT COUNT(*) FROM exploration_thought_links l WHERE l.exploration_id = x.id AND l.deleted_at IS NULL), "
    "MAX(x.updated_at, COALESCE(s.newest, 0)) AS worked, "
    "EXISTS (SELECT 1 FROM exploration_thought_links l WHERE l.exploration_id = x.id AND l.thought_id = ?2 "
    "AND l.deleted_at IS NULL), "
    "x.destination "
    "FROM explorations x LEFT JOIN (SELECT exploration_id, SUM(deleted_at IS NULL) AS live, "
    "MAX(updated_at) AS newest FROM exploration_notes GROUP BY exploration_id) s ON s.exploration_id = x.id "
    "WHERE x.deleted_at IS NULL AND (?1 IS NULL OR x.title LIKE ?1 ESCAPE '\\' "
    "OR EXISTS (SELECT 1 FROM exploration_notes n WHERE n.exploration_id = x.id AND n.deleted_at IS NULL "
    "AND n.title LIKE ?1 ESCAPE '\\') "
    "OR EXISTS (SELECT 1 FROM exploration_thought_links l JOIN entries e ON e.id = l.thought_id "
    "WHERE l.exploration_id = x.id AND l.deleted_at IS NULL AND e.deleted_at IS NULL "
    "AND e.body LIKE ?1 ESCAPE '\\')) "
    "ORDER BY worked DESC, x.id DESC LIMIT ?3";

namespace {

// Reads by column index, so a change to the SELECT list above needs the same change here.
Result<NotebookListItem> list_item_from_row(const sql::Statement& row) {
  NotebookListItem item;
  MOR_ASSIGN(item.id, row.text(0));
  MOR_ASSIGN(item.title, row.text(1));
  MOR_ASSIGN(item.notes, row.integer(2));
  MOR_ASSIGN(item.thoughts, row.integer(3));
  // The newer of the notebook's own time and its newest note's: 150 and 190 give 190.
  MOR_ASSIGN(item.updated_at, row.integer(4));
  MOR_ASSIGN(item.linked, row.flag(5));
  MOR_ASSIGN(auto destination, row.optional_text(6));
  // A NULL destination becomes nullopt, which never equals a string, so the flag is false.
  item.in_knowledge = destination == "knowledge";
  return item;
}

}  // namespace

// nullopt, for a missing or blank query, means no filter at all.
std::optional<std::string> notebook_list_pattern(const std::optional<std::string>& query) {
  if (!query) return std::nullopt;
  const std::string_view trimmed = trim_white_space(*query);
  if (trimmed.empty()) return std::nullopt;
  std::string pattern = "%";
  for (char c : trimmed) {
    // Escapes LIKE's wildcards and the escape character itself, so they match literally: 50%_a
    // becomes %50\%\_a%.
    if (c == '\\' || c == '%' || c == '_') pattern.push_back('\\');
    pattern.push_back(c);
  }
  pattern.push_back('%');
  return pattern;
}

Result<std::vector<NotebookListItem>> list_notebooks(const Vault& vault, const std::optional<std::string>& query,
                                                     const std::optional<std::string>& thought_id) {
  const std::optional<std::string> pattern = notebook_list_pattern(query);
  return with_reader(*vault.shared, [&](sql::Connection& conn) -> Result<std::vector<NotebookListItem>> {
    MOR_ASSIGN(auto stmt, conn.cached(kNotebookListSql));
    // A NULL pattern makes "?1 IS NULL" true and lets every live notebook through. A NULL thought
    // id equals nothing, so linked is false on each row.
    stmt.bind(1, pattern).bind(2, thought_id).bind(3, kNotebookListLimit);
    std::vector<NotebookListItem> items;
    for (;;) {
      MOR_ASSIGN(bool row, stmt.step());
      // The end of the rows is the only successful way out; an error in a step or a column drops
      // the items gathered so far.
      if (!row) return items;
      MOR_ASSIGN(NotebookListItem item, list_item_from_row(stmt));
      items.push_back(std::move(item));
    }
  });
}

}  // namespace mor
