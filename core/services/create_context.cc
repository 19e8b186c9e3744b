/*
 * Creates a context inside one write transaction, passing a missing description on as an empty
 * string.
 */
#include "core/services/insert_context.h"
#include "core/services/vault_operations.h"

namespace mor {

Result<Context> create_context(const Vault& vault, const NewContext& input) {
  return write_tx(vault, [&](WriteTx& tx) {
    return insert_context(tx, input.title, input.description.value_or(""), input.parent_id, input.folder_id);
  });
}

}  // namespace mor
