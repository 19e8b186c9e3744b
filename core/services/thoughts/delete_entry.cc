// Deleting a thought with every live thought beneath it: one tombstone time
// for all of them, by which the trash restore knows them as one deletion.
#include "core/services/thoughts/save_entry.h"
#include "core/services/thoughts/thought_operations.h"
#include "core/services/thoughts/thread_walk.h"

namespace mor {

Status delete_entry(const Vault& vault, std::string_view id) {
  return write_tx(vault, [&](WriteTx& tx) -> Status {
    MOR_ASSIGN(Entry root, get_entry(tx.conn, id));
    MOR_ASSIGN(auto thread, thread_entry_ids(tx.conn, root.id, ThreadMode::live()));
    for (const ThreadEntry& each : thread) {
      MOR_ASSIGN(auto stmt, tx.conn.cached("UPDATE entries SET deleted_at = ?2, updated_at = ?2, rev = ?3 WHERE id = ?1"));
      stmt.bind(1, each.id).bind(2, tx.now).bind(3, each.rev + 1);
      MOR_TRY(stmt.run());
      MOR_TRY(record_change(tx, "entry", each.id, "delete", each.rev + 1));
    }
    // Answers, links, highlights and notebook links stay; readers leave out what points at deleted thoughts.
    return touch_context(tx, root.context_id);
  });
}

}  // namespace mor
