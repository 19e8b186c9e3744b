// Editing a thought's text, rationale or kind, refused when the editor
// started from another revision.
#include <fmt/format.h>

#include "core/base/outside_text.h"
#include "core/base/text.h"
#include "core/services/thoughts/entry_rules.h"
#include "core/services/thoughts/save_entry.h"
#include "core/services/thoughts/thought_operations.h"

namespace mor {

Result<Entry> update_entry(const Vault& vault, std::string_view id, const EntryPatch& patch) {
  MOR_TRY(check_given_text(patch.body, "a thought"));
  MOR_TRY(check_given_text(patch.rationale, "a thought's rationale"));
  return write_tx(vault, [&](WriteTx& tx) -> Result<Entry> {
    MOR_ASSIGN(Entry stored, get_entry(tx.conn, id));
    if (patch.expected_rev && *patch.expected_rev != stored.rev)
      return fail(CoreError::conflict(
          fmt::format("thought changed (have rev {}, stored rev {})", *patch.expected_rev, stored.rev)));
    Entry changed = stored;
    if (patch.body) {
      if (trim_white_space(*patch.body).empty()) return fail(CoreError::invalid("an entry needs some text"));
      changed.body = *patch.body;
    }
    if (patch.rationale) changed.rationale = *patch.rationale;
    if (patch.kind) {
      // A moved thought keeps its kind; its words may still be edited.
      if (*patch.kind != stored.kind) MOR_TRY(ensure_not_moved(stored));
      changed.kind = *patch.kind;
      // A state the new kind cannot take goes back to open rather than refusing the edit.
      if (!check_state_for_kind(changed.kind, changed.state)) changed.state = EntryState::Open;
    }
    return save_entry(tx, stored, changed);
  });
}

}  // namespace mor
