// Finishing a context (completed or abandoned, closed with a complete
// checkpoint) and reopening it. Each is one write as the handle's actor.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/records/context.h"
#include "core/vault/vault.h"

namespace mor {

struct FinishContext {
  Finished how = Finished::Completed;
  std::optional<std::string> outcome;          // absent: the stored outcome stays
  std::optional<std::string> checkpoint_note;  // absent: an empty note
};

// Saves the finish (without coalescing; nothing when no field changes) and
// always adds a complete checkpoint that shows the context finished. Archived
// and already finished contexts are finished too. NotFound "context <id>".
Result<Context> finish_context(const Vault& vault, std::string_view id, const FinishContext& input);

// Clears the finish, keeping the outcome and every checkpoint; a context that
// is not finished is answered unchanged and nothing is written.
Result<Context> reopen_context(const Vault& vault, std::string_view id);

}  // namespace mor
