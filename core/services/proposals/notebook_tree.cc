/*
 * Reads a notebook from the database into a tree of notes in outline order, with the contexts
 * behind it. load_notebook_tree takes the title first, which also proves the notebook exists, then
 * gathers context ids from three queries into one set, and last walks the outline to settle who
 * wrote each note. Only notes whose text is still generated get source contexts of their own. A
 * failed read ends the whole load, so no partial tree is returned.
 */
#include "core/services/proposals/notebook_tree.h"

#include <map>
#include <utility>

namespace mor {

namespace {

// Adds to `into` without clearing it, so several queries can build one set and duplicates fall
// away. The query must take the notebook as ?1 and give the context id in column 0; null ids are
// skipped.
Status collect_context_ids(sql::Connection& conn, std::string_view sql, std::string_view notebook_id,
                           std::set<std::string>& into) {
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, notebook_id);
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return {};
    MOR_ASSIGN(auto id, stmt.optional_text(0));
    if (id) into.insert(std::move(*id));
  }
}

// The newest source row, by created_at and then rowid, picks the generation, and only that
// generation's contexts count. If a note has sources from generation g1 with context X and later
// from g2 with Y, the answer is {Y}. IS rather than = lets a null generation_id match itself; a
// note without sources gives an empty set.
Result<std::set<std::string>> latest_source_contexts(sql::Connection& conn, std::string_view note_id) {
  MOR_ASSIGN(auto stmt, conn.cached(
                            "SELECT DISTINCT context_id FROM exploration_note_sources "
                            "WHERE note_id = ?1 AND context_id IS NOT NULL "
                            "AND generation_id IS (SELECT generation_id FROM exploration_note_sources "
                            "WHERE note_id = ?1 ORDER BY created_at DESC, rowid DESC LIMIT 1)"));
  stmt.bind(1, note_id);
  std::set<std::string> contexts;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return contexts;
    MOR_ASSIGN(std::string id, stmt.text(0));
    contexts.insert(std::move(id));
  }
}

}  // namespace

Result<std::vector<OutlineNote>> notebook_outline(sql::Connection& conn, std::string_view notebook_id) {
  // This order decides the order of siblings, since the lists built below keep the order of the
  // rows.
  MOR_ASSIGN(auto stmt, conn.cached("SELECT id, rev, parent_id, title, body, generated_hash FROM exploration_notes "
                                    "WHERE exploration_id = ?1 AND deleted_at IS NULL "
                                    "ORDER BY position, created_at, id"));
  stmt.bind(1, notebook_id);
  std::vector<OutlineNote> rows;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    OutlineNote note;
    MOR_ASSIGN(note.id, stmt.text(0));
    MOR_ASSIGN(note.rev, stmt.integer(1));
    MOR_ASSIGN(note.parent_id, stmt.optional_text(2));
    MOR_ASSIGN(note.title, stmt.text(3));
    MOR_ASSIGN(note.body, stmt.text(4));
    MOR_ASSIGN(note.generated_hash, stmt.optional_text(5));
    rows.push_back(std::move(note));
  }

  // The keys are views into the ids held by `rows`, so `rows` must not grow, move or lose its
  // strings while the index is in use.
  std::map<std::string_view, size_t> index_of;
  for (size_t i = 0; i < rows.size(); ++i) index_of.emplace(rows[i].id, i);
  std::vector<size_t> top;
  std::vector<std::vector<size_t>> children(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    // A parent id that is not among the live rows of this notebook is treated like no parent, so
    // the note stays visible at the top.
    auto parent = rows[i].parent_id ? index_of.find(*rows[i].parent_id) : index_of.end();
    (parent == index_of.end() ? top : children[parent->second]).push_back(i);
  }

  // An explicit stack, so a deep tree cannot exhaust the call stack.
  std::vector<std::pair<size_t, int>> stack;
  // Pushed in reverse because the last one pushed is taken first: for a, b, c the stack holds c,
  // b, a and a comes out first. The children below are pushed the same way, so a note's whole
  // subtree comes before its next sibling.
  for (auto it = top.rbegin(); it != top.rend(); ++it) stack.emplace_back(*it, 0);
  std::vector<OutlineNote> outline;
  outline.reserve(rows.size());
  std::vector<bool> visited(rows.size(), false);
  while (!stack.empty()) {
    auto [i, depth] = stack.back();
    stack.pop_back();
    if (visited[i]) continue;
    visited[i] = true;
    OutlineNote note = rows[i];
    note.depth = static_cast<uint8_t>(depth);
    outline.push_back(std::move(note));
    // Held at 255 because depth is stored in a uint8_t, where 256 would wrap to 0 and look like
    // the top level.
    int child_depth = depth < 255 ? depth + 1 : 255;
    for (auto it = children[i].rbegin(); it != children[i].rend(); ++it) stack.emplace_back(*it, child_depth);
  }
  return outline;
}

Result<std::string> stored_notebook_title(sql::Connection& conn, std::string_view notebook_id) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT title FROM explorations WHERE id = ?1"));
  stmt.bind(1, notebook_id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return fail(CoreError::db(SQLITE_DONE, "no notebook " + std::string(notebook_id)));
  return stmt.text(0);
}

Result<NotebookTree> load_notebook_tree(sql::Connection& conn, std::string_view notebook_id) {
  NotebookTree tree;
  tree.id = std::string(notebook_id);
  MOR_ASSIGN(tree.title, stored_notebook_title(conn, notebook_id));
  MOR_TRY(collect_context_ids(conn,
                              "SELECT e.context_id FROM exploration_thought_links l JOIN entries e ON e.id = l.thought_id "
                              "WHERE l.exploration_id = ?1 AND l.deleted_at IS NULL",
                              notebook_id, tree.contexts));
  MOR_TRY(collect_context_ids(conn,
                              "SELECT context_id FROM exploration_contexts WHERE exploration_id = ?1 AND deleted_at IS NULL",
                              notebook_id, tree.contexts));
  // Unlike the two queries above, this one has no deleted_at filter and takes every generation, so
  // the sources of deleted notes and of replaced text still count for the notebook.
  MOR_TRY(collect_context_ids(conn,
                              "SELECT s.context_id FROM exploration_note_sources s "
                              "JOIN exploration_notes n ON n.id = s.note_id WHERE n.exploration_id = ?1",
                              notebook_id, tree.contexts));
  MOR_ASSIGN(auto outline, notebook_outline(conn, notebook_id));
  tree.notes.reserve(outline.size());
  for (OutlineNote& note : outline) {
    TreeNote tree_note{std::move(note)};
    // Judged after the move, so it must read tree_note; the strings of `note` have been moved out.
    tree_note.written_by = note_written_by(tree_note.title, tree_note.body, tree_note.generated_hash);
    if (tree_note.written_by == WrittenBy::Generated) {
      MOR_ASSIGN(tree_note.source_contexts, latest_source_contexts(conn, tree_note.id));
    }
    tree.notes.push_back(std::move(tree_note));
  }
  return tree;
}

}  // namespace mor
