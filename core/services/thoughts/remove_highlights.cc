// Removing highlights by id. Ids that name nothing live are passed over, so a
// repeated or stale removal is no error.
#include <algorithm>

#include "core/services/thoughts/highlight_steps.h"
#include "core/services/thoughts/thought_operations.h"

namespace mor {

Status remove_highlights(const Vault& vault, std::span<const std::string> ids) {
  return write_tx(vault, [&](WriteTx& tx) -> Status {
    std::vector<std::string> touched;  // each thought once, in first-seen order
    for (const std::string& id : ids) {
      std::string entry_id;
      {
        MOR_ASSIGN(auto stmt, tx.conn.cached("SELECT entry_id FROM highlights WHERE id = ?1 AND deleted_at IS NULL"));
        stmt.bind(1, id);
        MOR_ASSIGN(bool row, stmt.step());
        if (!row) continue;
        MOR_ASSIGN(entry_id, stmt.text(0));
      }
      MOR_TRY(delete_highlight(tx, id));
      if (std::ranges::find(touched, entry_id) == touched.end()) touched.push_back(std::move(entry_id));
    }
    for (const std::string& entry_id : touched) MOR_TRY(record_entry_touched(tx, entry_id));
    return {};
  });
}

}  // namespace mor
