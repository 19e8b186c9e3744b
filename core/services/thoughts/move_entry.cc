// Moving a thought with what hangs from it to another context, and restoring
// a moved group where it was. A move copies; the moved thoughts stay, marked.
#include <unordered_set>

#include "core/records/context.h"
#include "core/services/thoughts/entry_rules.h"
#include "core/services/thoughts/entry_subtree.h"
#include "core/services/thoughts/save_entry.h"
#include "core/services/thoughts/thought_operations.h"

namespace mor {

namespace {

Status mark_moved(WriteTx& tx, const std::vector<SubtreeItem>& items, const std::optional<std::string>& moved_to,
                  std::optional<int64_t> moved_at) {
  for (const SubtreeItem& item : items) {
    MOR_ASSIGN(Entry stored, get_entry(tx.conn, item.entry.id));
    Entry marked = stored;
    marked.moved_to = moved_to;
    marked.moved_at = moved_at;
    MOR_TRY(save_entry(tx, stored, marked));
  }
  return {};
}

// The highest live thought above `e`, through parents and answered questions,
// that the same move took (same target, same moment).
Result<Entry> first_of_moved_group(sql::Connection& conn, Entry e) {
  static const std::string sql =
      "SELECT " + std::string(kEntryColumns) +
      " FROM entries WHERE deleted_at IS NULL AND context_id = ?2 AND moved_to = ?3 AND moved_at = ?4"
      " AND (id = (SELECT parent_id FROM entries WHERE id = ?1)"
      " OR id IN (SELECT to_id FROM links WHERE from_type = 'entry' AND from_id = ?1 AND to_type = 'entry'"
      " AND relation = 'answers' AND deleted_at IS NULL)) ORDER BY created_at, rid LIMIT 1";
  std::unordered_set<std::string> seen;
  while (seen.insert(e.id).second) {
    MOR_ASSIGN(auto stmt, conn.cached(sql));
    stmt.bind(1, e.id).bind(2, e.context_id).bind(3, e.moved_to).bind(4, e.moved_at);
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    MOR_ASSIGN(e, entry_from_row(stmt));
  }
  return e;
}

}  // namespace

Result<Entry> move_entry(const Vault& vault, std::string_view id, std::string_view to_context_id) {
  return write_tx(vault, [&](WriteTx& tx) -> Result<Entry> {
    MOR_ASSIGN(Entry root, get_entry(tx.conn, id));
    if (root.context_id == to_context_id) return root;
    MOR_TRY(ensure_not_moved(root));
    MOR_TRY(require_unarchived_context(tx.conn, to_context_id));
    // A thought below that was moved earlier stays behind, with everything beneath it.
    MOR_ASSIGN(auto items, load_entry_subtree(tx, root, [](const Entry& e) { return !e.moved_to; }));
    MOR_ASSIGN(CopyMap copies, move_entry_tree(tx, items, to_context_id));
    MOR_TRY(mark_moved(tx, items, std::string(to_context_id), tx.now));
    return get_entry(tx.conn, copies.at(root.id));
  });
}

Result<Entry> restore_moved_entry(const Vault& vault, std::string_view id) {
  return write_tx(vault, [&](WriteTx& tx) -> Result<Entry> {
    MOR_ASSIGN(Entry e, get_entry(tx.conn, id));
    if (!e.moved_to) return e;
    MOR_ASSIGN(Entry first, first_of_moved_group(tx.conn, e));
    // Only what that one move took: another move (another moment) stays moved.
    auto same_move = [&](const Entry& x) { return x.moved_to == first.moved_to && x.moved_at == first.moved_at; };
    MOR_ASSIGN(auto items, load_entry_subtree(tx, first, same_move));
    MOR_TRY(mark_moved(tx, items, std::nullopt, std::nullopt));
    return get_entry(tx.conn, first.id);
  });
}

}  // namespace mor
