// The context operations of the pages: creating, reading and autosaving a
// context. The writes run as the handle's actor in one write each; the read
// runs on the reader under its lock. A text with control characters other
// than line breaks and tabs is refused before the write (check_stored_text).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/records/context.h"
#include "core/vault/vault.h"

namespace mor {

struct NewContext {
  std::string title;
  std::optional<std::string> description;  // absent: empty text
  std::optional<std::string> parent_id;
  std::optional<std::string> folder_id;
};

// Any actor: insert_context in one write.
Result<Context> create_context(const Vault& vault, const NewContext& input);

// The live context, archived or finished ones included; NotFound "context <id>".
Result<Context> get_context(const Vault& vault, std::string_view id);

// What an autosave changes; an absent field keeps the stored value.
struct ContextPatch {
  std::optional<std::string> title;  // stored trimmed; never empty
  std::optional<std::string> description;
  std::optional<std::string> current_state;
  std::optional<std::string> next_action;
  std::optional<std::string> scratchpad;
  std::optional<std::string> outcome;
  std::optional<int64_t> expected_rev;  // when given and not the stored rev: Conflict
};

// How long a burst of unsettled saves by one actor leaves a single revision.
inline constexpr int64_t kAutosaveWindowMs = 120'000;

// Saves the patched fields of a live context (archived or finished ones too)
// through save_context: a patch that changes nothing writes nothing. An
// unsettled save folds its revision into the actor's latest one when that is
// under two minutes old; a settled save always leaves one that matches the row.
// Conflict "context changed (have rev <expected>, stored rev <rev>)" when
// `expected_rev` is stale; Invalid "a context needs a title" for a blank title.
Result<Context> autosave_context(const Vault& vault, std::string_view id, const ContextPatch& patch, bool settle);

}  // namespace mor
