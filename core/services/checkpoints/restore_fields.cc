/*
 * Copies chosen fields from a checkpoint's snapshot into its context, within one write
 * transaction. The checkpoint itself names the context, so a caller cannot pair it with another
 * one.
 */
#include "core/services/checkpoints/restore_fields.h"

#include "core/base/words.h"
#include "core/services/checkpoints/checkpoints_read.h"
#include "core/services/contexts/save_context.h"
#include "core/vault/recorders.h"

namespace mor {

namespace {

// The order must match the RestorableField enumerators, because words and values are converted
// into each other by position.
constexpr std::string_view kFieldWords[] = {"scratchpad", "current_state", "next_action", "description"};

void copy_field(RestorableField field, const SnapContext& from, Context& to) {
  switch (field) {
    case RestorableField::Scratchpad: to.scratchpad = from.scratchpad; break;
    case RestorableField::CurrentState: to.current_state = from.current_state; break;
    case RestorableField::NextAction: to.next_action = from.next_action; break;
    case RestorableField::Description: to.description = from.description; break;
  }
}

}  // namespace

std::string_view restorable_field_word(RestorableField field) { return enum_word(kFieldWords, field); }

std::optional<RestorableField> restorable_field_from_word(std::string_view word) {
  return enum_from_word<RestorableField>(kFieldWords, word);
}

Result<Context> restore_checkpoint_fields(const Vault& vault, std::string_view checkpoint_id,
                                          std::span<const RestorableField> fields) {
  return write_tx(vault, [&](WriteTx& tx) -> Result<Context> {
    MOR_ASSIGN(Checkpoint checkpoint, load_checkpoint(tx.conn, checkpoint_id));
    MOR_ASSIGN(Context stored, load_context(tx.conn, checkpoint.context_id));
    const TextMap current = context_revision_fields(stored);
    // Has to run before the save: it keeps values that a coalesced autosave may have left out of
    // the history, which the copy below would otherwise overwrite for good.
    MOR_TRY(record_revision(tx.conn, tx.now, tx.device_id, tx.actor,
                            RevisionInput{"context", stored.id, stored.rev, &current, std::nullopt}));
    Context changed = stored;
    // A repeated field copies the same value again. An empty list leaves the context as stored, so
    // only the revision above can be written.
    for (RestorableField field : fields) copy_field(field, checkpoint.snapshot.context, changed);
    return save_context(tx, stored, std::move(changed));
  });
}

}  // namespace mor
