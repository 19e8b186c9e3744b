// Vault operations: complete writes that page commands and the tutorial's
// seed call as one step. Each takes the handle (its actor writes), runs its
// body in one write transaction and gives the written record; any failure
// rolls the whole write back and comes back as it is. Checks that need no
// database (the actor, a client's name, an empty capture) come before the
// writer lock, so they refuse first even while the vault is closing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/records/capture.h"
#include "core/records/context.h"
#include "core/records/entry.h"
#include "core/records/folder.h"
#include "core/services/ai/ai_client.h"
#include "core/services/ai/ai_policy.h"
#include "core/services/contexts/context_operations.h"
#include "core/services/folders/folder_operations.h"
#include "core/vault/vault.h"

namespace mor {

struct NewCapture {
  std::string text;
  std::optional<EntryKind> kind;  // of the thought when filed at once; absent: thought
  std::optional<std::string> source;  // absent: "app"
  std::optional<InputMode> input_mode;  // absent: voice with a recording, else text
  std::optional<std::string> audio_sha256;
  std::optional<std::string> audio_mime;
  std::optional<int64_t> audio_ms;
  std::optional<std::string> during_context_id;  // a hint, not a filing
  std::optional<std::string> context_id;  // file at once as a thought of this context
  std::optional<std::string> parent_id;  // the Inbox task it becomes a subtask of
};

// Turning on: only the user, for a live context outside the Archive. Turning
// off: any actor, for any contexts row. A change writes the policy row, one
// history row and an "ai_policy" put, then withdraws every live grant, oldest
// first; asking for the value already stored writes nothing.
Result<AiSetting> set_context_ai_enabled(const Vault& vault, std::string_view context_id, bool enabled);

// Only the user. The trimmed name is 1 to 80 characters on one line. No change
// is recorded; the token and its credential entry are the caller's.
Result<AiClient> register_ai_client(const Vault& vault, std::string_view name);

// Only the user; a removed client is refused. No change is recorded.
Result<AiClient> set_client_may_propose(const Vault& vault, std::string_view client_id, bool may_propose);

// Only the user. Sets the removal time once: removing a removed client writes
// nothing and gives it as it is. No change is recorded.
Result<AiClient> remove_ai_client(const Vault& vault, std::string_view client_id);

// Only the user, for a live client and a context that is not deleted (an
// archived one counts). Excluding keeps at most one live exclusion; including
// lifts it, and without one changes nothing. No change is recorded.
Result<AiClient> exclude_client_context(const Vault& vault, std::string_view client_id, std::string_view context_id);
Result<AiClient> include_client_context(const Vault& vault, std::string_view client_id, std::string_view context_id);

// Any actor. Top-level captures go above every capture, subtasks below every
// capture. With a context the capture is filed at once: a thought with its
// text, a derived_from link from it, and the capture filed at rev 2. The
// during context may be archived or deleted (it is only a hint); one that
// never existed is NotFound "context <id>". Texts with control characters
// other than line breaks and tabs are refused before the write.
Result<Capture> create_capture(const Vault& vault, const NewCapture& input);

// Exactly one of the five image types thumbnails are made for, byte for byte.
bool is_thumbnail_mime(std::string_view mime);

}  // namespace mor
