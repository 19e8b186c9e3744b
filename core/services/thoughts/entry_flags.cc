// Marking a thought in progress or taken into account ("marked addressed").
// Clearing a flag is always allowed; save_entry writes nothing when the flag
// already has the asked value.
#include "core/services/thoughts/save_entry.h"
#include "core/services/thoughts/entry_rules.h"
#include "core/services/thoughts/thought_operations.h"

namespace mor {

Result<Entry> mark_entry_in_progress(const Vault& vault, std::string_view id, bool in_progress) {
  return write_tx(vault, [&](WriteTx& tx) -> Result<Entry> {
    MOR_ASSIGN(Entry stored, get_entry(tx.conn, id));
    MOR_TRY(ensure_not_moved(stored));
    const bool may_progress = (stored.kind == EntryKind::Action || stored.kind == EntryKind::Question) &&
                              stored.state == EntryState::Open;
    if (in_progress && !may_progress)
      return fail(CoreError::invalid("only an action or question that is still open can be in progress"));
    Entry changed = stored;
    changed.in_progress = in_progress;
    return save_entry(tx, stored, changed);
  });
}

Result<Entry> mark_entry_considered(const Vault& vault, std::string_view id, bool considered) {
  return write_tx(vault, [&](WriteTx& tx) -> Result<Entry> {
    MOR_ASSIGN(Entry stored, get_entry(tx.conn, id));
    MOR_TRY(ensure_not_moved(stored));
    const bool plain = stored.kind == EntryKind::Thought || stored.kind == EntryKind::Observation;
    if (considered && !plain) return fail(CoreError::invalid("only a plain thought can be marked addressed"));
    Entry changed = stored;
    changed.considered = considered;
    return save_entry(tx, stored, changed);
  });
}

}  // namespace mor
