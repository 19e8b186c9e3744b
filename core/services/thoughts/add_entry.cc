#include "core/services/thoughts/insert_entry.h"
#include "core/services/thoughts/thought_operations.h"

namespace mor {

Result<Entry> add_entry(const Vault& vault, const NewEntry& input) {
  return write_tx(vault, [&](WriteTx& tx) {
    return insert_entry(tx, input.context_id, input.parent_id, input.kind, input.body, input.rationale.value_or(""));
  });
}

}  // namespace mor
