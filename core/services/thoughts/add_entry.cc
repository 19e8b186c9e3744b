/*
 * Stores a new thought: body and rationale are checked before the write starts, then insert_entry
 * runs in one transaction, with an absent rationale passed as empty text.
 */
#include "core/base/outside_text.h"
#include "core/services/thoughts/insert_entry.h"
#include "core/services/thoughts/thought_operations.h"

namespace mor {

Result<Entry> add_entry(const Vault& vault, const NewEntry& input) {
  MOR_TRY(check_stored_text(input.body, "a thought"));
  MOR_TRY(check_given_text(input.rationale, "a thought's rationale"));
  return write_tx(vault, [&](WriteTx& tx) {
    return insert_entry(tx, input.context_id, input.parent_id, input.kind, input.body, input.rationale.value_or(""));
  });
}

}  // namespace mor
