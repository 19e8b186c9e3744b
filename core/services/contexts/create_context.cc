/*
 * Checks the incoming texts and hands creation to insert_context inside one write, or loads a
 * context through the vault's reader.
 */
#include "core/base/outside_text.h"
#include "core/services/contexts/context_operations.h"
#include "core/services/contexts/insert_context.h"
#include "core/vault/write_tx.h"

namespace mor {

Result<Context> create_context(const Vault& vault, const NewContext& input) {
  // Both checks come before write_tx, so a refused text never opens a write.
  MOR_TRY(check_stored_text(input.title, "a context title"));
  MOR_TRY(check_given_text(input.description, "a context's description"));
  return write_tx(vault, [&](WriteTx& tx) {
    // An absent description is stored as empty text, not as NULL.
    return insert_context(tx, input.title, input.description.value_or(""), input.parent_id, input.folder_id);
  });
}

Result<Context> get_context(const Vault& vault, std::string_view id) {
  return with_reader(*vault.shared, [&](sql::Connection& conn) { return load_context(conn, id); });
}

}  // namespace mor
