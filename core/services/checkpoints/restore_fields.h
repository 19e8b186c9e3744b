// Putting chosen fields of a context back to what a checkpoint recorded.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "core/records/context.h"
#include "core/vault/vault.h"

namespace mor {

// The fields a checkpoint can give back, in the order of their words.
enum class RestorableField { Scratchpad, CurrentState, NextAction, Description };

std::string_view restorable_field_word(RestorableField field);
std::optional<RestorableField> restorable_field_from_word(std::string_view word);

// One write: the context's current fields are first kept as a revision
// (without coalescing), so the replaced values stay in its history; then the
// chosen fields are copied from the snapshot and saved (nothing when no field
// changes). Archived and finished contexts are restored too. NotFound
// "checkpoint <id>" or "context <id>"; an unreadable snapshot is a Db error.
Result<Context> restore_checkpoint_fields(const Vault& vault, std::string_view checkpoint_id,
                                          std::span<const RestorableField> fields);

}  // namespace mor
