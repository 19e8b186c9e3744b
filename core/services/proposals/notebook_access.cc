/*
 * Works out how much of a notebook a caller may read. notebook_access answers from the memo if it
 * can; otherwise notebook_readability requires a live notebook in knowledge, loads its tree and
 * keeps the notes whose source contexts are all shared with the caller. An empty answer means that
 * nothing is readable, and it is remembered like any other. Remembered answers are not refreshed
 * here, so a memo must not outlive changes to the notes or the sharing.
 */
#include "core/services/proposals/notebook_access.h"

#include <algorithm>

#include "core/services/proposals/notebook_tree.h"

namespace mor {

namespace {

bool all_shared(const std::set<std::string>& contexts, const SharedContexts& shared) {
  // all_of is true for an empty set, so without this test a note with no source contexts would be
  // readable to every caller.
  return !contexts.empty() &&
         std::all_of(contexts.begin(), contexts.end(), [&](const std::string& id) { return shared.contains(id); });
}

Result<bool> in_knowledge(sql::Connection& conn, std::string_view notebook_id) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT EXISTS (SELECT 1 FROM explorations WHERE id = ?1 AND deleted_at IS NULL "
                                    "AND destination = 'knowledge')"));
  stmt.bind(1, notebook_id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return false;
  return stmt.flag(0);
}

}  // namespace

Result<std::optional<NotebookReadability>> notebook_readability(sql::Connection& conn, const ToolCaller& caller,
                                                                std::string_view notebook_id) {
  MOR_ASSIGN(bool readable_at_all, in_knowledge(conn, notebook_id));
  if (!readable_at_all) return std::optional<NotebookReadability>{};
  MOR_ASSIGN(NotebookTree tree, load_notebook_tree(conn, notebook_id));
  NotebookReadability readability;
  for (TreeNote& note : tree.notes)
    if (all_shared(note.source_contexts, caller.shared))
      readability.readable_notes.emplace(note.id, std::move(note.source_contexts));
  if (readability.readable_notes.empty()) return std::optional<NotebookReadability>{};
  // The title needs every context of the notebook: if it draws on A and B and only A is shared,
  // notes from A are readable but the title stays unset. This must run before the contexts are
  // moved out below.
  if (all_shared(tree.contexts, caller.shared)) readability.title = std::move(tree.title);
  readability.withheld = tree.notes.size() - readability.readable_notes.size();
  readability.contexts = std::move(tree.contexts);
  return std::optional<NotebookReadability>(std::move(readability));
}

Result<std::optional<NotebookReadability>> notebook_access(sql::Connection& conn, const ToolCaller& caller,
                                                           NotebookMemo& memo, std::string_view notebook_id) {
  if (auto known = memo.find(notebook_id); known != memo.end()) return known->second;
  MOR_ASSIGN(auto answer, notebook_readability(conn, caller, notebook_id));
  memo.emplace(std::string(notebook_id), answer);
  return answer;
}

}  // namespace mor
