/*
 * Turns a cited id into a source with its type, rev and contexts, as far as the caller may read
 * it. The id is tried first as a live entry that hasn't moved, then as a live exploration note
 * whose readability comes from notebook_access. An id that matches nothing and one the caller may
 * not read both give an empty optional, so the result doesn't tell them apart. Errors are left for
 * reads that fail.
 */
#include "core/services/proposals/mcp_proposal.h"

namespace mor {

Result<std::optional<ResolvedSource>> resolve_source(WriteTx& tx, const ToolCaller& caller, NotebookMemo& memo,
                                                     std::string_view cited_id) {
  {
    MOR_ASSIGN(auto thought, tx.conn.cached("SELECT context_id, rev FROM entries WHERE id = ?1 "
                                            "AND deleted_at IS NULL AND moved_to IS NULL"));
    thought.bind(1, cited_id);
    MOR_ASSIGN(bool row, thought.step());
    if (row) {
      MOR_ASSIGN(std::string context_id, thought.text(0));
      // The lookup ends here: an entry outside the caller's shared contexts is not tried again as
      // a note.
      if (!caller.shared.contains(context_id)) return std::optional<ResolvedSource>{};
      MOR_ASSIGN(int64_t rev, thought.integer(1));
      return ResolvedSource{"entry", std::string(cited_id), rev, {std::move(context_id)}};
    }
  }
  std::string notebook_id;
  int64_t rev = 0;
  {
    MOR_ASSIGN(auto note, tx.conn.cached("SELECT exploration_id, rev FROM exploration_notes WHERE id = ?1 "
                                         "AND deleted_at IS NULL"));
    note.bind(1, cited_id);
    MOR_ASSIGN(bool row, note.step());
    if (!row) return std::optional<ResolvedSource>{};
    MOR_ASSIGN(notebook_id, note.text(0));
    MOR_ASSIGN(rev, note.integer(1));
  }
  MOR_ASSIGN(auto readability, notebook_access(tx.conn, caller, memo, notebook_id));
  if (!readability) return std::optional<ResolvedSource>{};
  // Access to the notebook is not enough: the note needs its own record in readable_notes, which
  // also supplies the contexts returned.
  auto readable = readability->readable_notes.find(std::string(cited_id));
  if (readable == readability->readable_notes.end()) return std::optional<ResolvedSource>{};
  // The readability was read from the notebook's tree in this same transaction.
  std::vector<std::string> contexts(readable->second.begin(), readable->second.end());
  return ResolvedSource{"exploration_note", std::string(cited_id), rev, std::move(contexts)};
}

}  // namespace mor
