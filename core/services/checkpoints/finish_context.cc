/*
 * Finishing and reopening each load the stored context, save a changed copy against it and answer
 * the result, all in one write transaction. Finishing also adds a complete checkpoint, whether or
 * not the save changed a field.
 */
#include "core/services/checkpoints/finish_context.h"

#include "core/base/outside_text.h"
#include "core/services/checkpoints/create_checkpoint.h"
#include "core/services/contexts/save_context.h"

namespace mor {

Result<Context> finish_context(const Vault& vault, std::string_view id, const FinishContext& input) {
  MOR_TRY(check_given_text(input.outcome, "a context's outcome"));
  return write_tx(vault, [&](WriteTx& tx) -> Result<Context> {
    MOR_ASSIGN(Context stored, load_context(tx.conn, id));
    Context changed = stored;
    changed.finished = input.how;
    // An empty string counts as given and clears the stored outcome.
    if (input.outcome) changed.outcome = *input.outcome;
    MOR_TRY(save_context(tx, stored, std::move(changed)));
    // Comes after the save so that the checkpoint's snapshot shows the context as finished.
    MOR_TRY(create_checkpoint(tx, id, CheckpointKind::Complete, input.checkpoint_note.value_or("")));
    return load_context(tx.conn, id);
  });
}

Result<Context> reopen_context(const Vault& vault, std::string_view id) {
  return write_tx(vault, [&](WriteTx& tx) -> Result<Context> {
    MOR_ASSIGN(Context stored, load_context(tx.conn, id));
    Context changed = stored;
    changed.finished.reset();
    return save_context(tx, stored, std::move(changed));
  });
}

}  // namespace mor
