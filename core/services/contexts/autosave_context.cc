/*
 * Applies a patch of optional fields to a stored context in one write transaction. Given texts are
 * checked before it begins; inside it the stored row is loaded, its revision compared, the patch
 * laid over a copy, and both versions handed to save_context.
 */
#include <fmt/format.h>

#include "core/base/outside_text.h"
#include "core/base/text.h"
#include "core/services/contexts/context_operations.h"
#include "core/services/contexts/save_context.h"
#include "core/vault/write_tx.h"

namespace mor {

Result<Context> autosave_context(const Vault& vault, std::string_view id, const ContextPatch& patch, bool settle) {
  MOR_TRY(check_given_text(patch.title, "a context title"));
  MOR_TRY(check_given_text(patch.description, "a context's description"));
  MOR_TRY(check_given_text(patch.current_state, "a context's current state"));
  MOR_TRY(check_given_text(patch.next_action, "a context's next action"));
  MOR_TRY(check_given_text(patch.scratchpad, "a context's scratchpad"));
  MOR_TRY(check_given_text(patch.outcome, "a context's outcome"));
  return write_tx(vault, [&](WriteTx& tx) -> Result<Context> {
    MOR_ASSIGN(Context stored, load_context(tx.conn, id));
    // Compared inside the transaction, against the row just loaded; a patch without expected_rev
    // skips the check and applies to whatever revision is stored.
    if (patch.expected_rev && *patch.expected_rev != stored.rev)
      return fail(CoreError::conflict(
          fmt::format("context changed (have rev {}, stored rev {})", *patch.expected_rev, stored.rev)));
    Context changed = stored;
    if (patch.title) {
      // Only the title is trimmed, and one of white space alone is refused; the other fields are
      // taken as given.
      std::string_view title = trim_white_space(*patch.title);
      if (title.empty()) return fail(CoreError::invalid("a context needs a title"));
      changed.title = std::string(title);
    }
    // An absent value leaves the field as it is, while an empty one clears it.
    auto take = [](std::string& field, const std::optional<std::string>& value) {
      if (value) field = *value;
    };
    take(changed.description, patch.description);
    take(changed.current_state, patch.current_state);
    take(changed.next_action, patch.next_action);
    take(changed.scratchpad, patch.scratchpad);
    take(changed.outcome, patch.outcome);
    // Settling passes no window, where a plain autosave passes kAutosaveWindowMs.
    return save_context(tx, stored, std::move(changed), settle ? std::nullopt : std::optional(kAutosaveWindowMs));
  });
}

}  // namespace mor
