// Putting Inbox tasks in the Archive, bringing them back, and deleting
// captures: always with the subtasks beneath them that share their state, at
// one transaction time. Parent and position are never touched, so a task that
// comes back returns to its place and beneath the same parent.
#include <algorithm>

#include "core/services/captures/capture_operations.h"
#include "core/services/captures/task_tree.h"

namespace mor {

namespace {

// Reads the row first, so an id that get_capture cannot find ends the request, and so the row and
// its change log entry carry the same rev, one above the stored one.
Status write_triage(WriteTx& tx, const std::string& id, TriageState target) {
  MOR_ASSIGN(Capture capture, get_capture(tx.conn, id));
  MOR_ASSIGN(auto stmt, tx.conn.cached(
                            "UPDATE captures SET triage_state = ?2, triaged_at = ?3, updated_at = ?4, rev = ?5 "
                            "WHERE id = ?1"));
  std::optional<int64_t> triaged_at;
  // Only the Archive keeps a time here. For a restore the optional stays empty and is bound as
  // null, which clears the old triaged_at.
  if (target == TriageState::Dismissed) triaged_at = tx.now;
  stmt.bind(1, id).bind(2, triage_state_word(target)).bind(3, triaged_at).bind(4, tx.now).bind(5, capture.rev + 1);
  MOR_TRY(stmt.run());
  return record_change(tx, "capture", id, "put", capture.rev + 1);
}

Status write_tombstone(WriteTx& tx, const std::string& id) {
  MOR_ASSIGN(Capture capture, get_capture(tx.conn, id));
  // The row counts up its own rev in SQL, while the log uses the rev read just above. Both agree
  // because they share one transaction: a row read at rev 1 is stored at 2 and logged as 2.
  MOR_ASSIGN(auto stmt, tx.conn.cached(
                            "UPDATE captures SET deleted_at = ?2, updated_at = ?2, rev = rev + 1 WHERE id = ?1"));
  stmt.bind(1, id).bind(2, tx.now);
  MOR_TRY(stmt.run());
  return record_change(tx, "capture", id, "delete", capture.rev + 1);
}

}  // namespace

Result<int64_t> set_captures_triage(WriteTx& tx, const std::vector<std::string>& ids, TriageState target) {
  // The tree is taken from the state being left, so a subtask already in the target state is not
  // written again. With A[A1 A2] in the Inbox, dismissing A writes three rows and returns 3.
  const TriageState from = target == TriageState::Dismissed ? TriageState::Inbox : TriageState::Dismissed;
  MOR_ASSIGN(TaskTree tree, capture_task_tree(tx.conn, from));
  std::vector<std::string> selected;
  for (const std::string& id : ids) {
    MOR_ASSIGN(Capture capture, get_capture(tx.conn, id));
    // One filed capture refuses the whole request. This loop ends before the first write, so the
    // ids ahead of it are still unchanged.
    if (capture.triage_state == TriageState::Filed) return fail(CoreError::invalid("this capture is already filed"));
    if (capture.triage_state != target) selected.push_back(id);
  }
  const std::vector<std::string> list = with_subtasks(tree, selected);
  for (const std::string& id : list) MOR_TRY(write_triage(tx, id, target));
  return static_cast<int64_t>(list.size());
}

Result<int64_t> dismiss_captures(const Vault& vault, const std::vector<std::string>& ids) {
  return write_tx(vault, [&](WriteTx& tx) { return set_captures_triage(tx, ids, TriageState::Dismissed); });
}

Result<int64_t> restore_captures(const Vault& vault, const std::vector<std::string>& ids) {
  return write_tx(vault, [&](WriteTx& tx) { return set_captures_triage(tx, ids, TriageState::Inbox); });
}

Result<int64_t> delete_captures(const Vault& vault, const std::vector<std::string>& ids) {
  return write_tx(vault, [&](WriteTx& tx) -> Result<int64_t> {
    // Grouped by state in the order each state first occurs; each group keeps the given order.
    std::vector<std::pair<TriageState, std::vector<std::string>>> groups;
    for (const std::string& id : ids) {
      MOR_ASSIGN(Capture capture, get_capture(tx.conn, id));
      auto group = std::find_if(groups.begin(), groups.end(),
                                [&](const auto& g) { return g.first == capture.triage_state; });
      // The insert may move the vector's storage, so the iterator it returns replaces the old one
      // before the id is added.
      if (group == groups.end()) group = groups.insert(groups.end(), {capture.triage_state, {}});
      group->second.push_back(id);
    }
    std::vector<std::string> list;
    for (const auto& [state, members] : groups) {
      // Subtasks are gathered within one state at a time. For B1 (archived), A (Inbox, with A1 and
      // A2) and F (filed beneath B1), the three groups give B1, A, A1, A2, F, in that order.
      MOR_ASSIGN(TaskTree tree, capture_task_tree(tx.conn, state));
      for (std::string& id : with_subtasks(tree, members)) list.push_back(std::move(id));
    }
    // The complete list is built before the first tombstone, so no tree is read from a
    // half-deleted set.
    for (const std::string& id : list) MOR_TRY(write_tombstone(tx, id));
    return static_cast<int64_t>(list.size());
  });
}

}  // namespace mor
