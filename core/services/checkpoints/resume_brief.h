// The resume brief: what a user needs to pick a context up again, read in
// one read transaction so that its parts describe the same moment.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/records/capture.h"
#include "core/records/checkpoint.h"
#include "core/records/context.h"
#include "core/records/entry.h"
#include "core/records/ref.h"
#include "core/services/contexts/context_lists.h"

namespace mor {

// At most this many Inbox captures taken during the context, newest first.
inline constexpr int64_t kCapturesDuringLimit = 20;

// What changed since the last checkpoint.
struct ResumeSince {
  std::vector<std::string> changed_fields;  // in the order title .. outcome
  std::vector<Entry> new_entries;           // created after the checkpoint
  std::vector<Entry> closed_entries;        // created no later, resolved after it
  int64_t scratchpad_chars_before = 0;      // Unicode scalar values
  int64_t scratchpad_chars_now = 0;
};

struct ResumeBrief {
  Context context;
  std::optional<ContextSummary> parent;  // only a live parent outside the Archive
  std::vector<ContextSummary> children;  // live, outside the Archive
  std::optional<Checkpoint> last_checkpoint;  // the latest of any kind
  std::optional<ResumeSince> since;           // set with a last checkpoint
  std::vector<Entry> open_questions;
  std::vector<Entry> active_decisions;
  std::vector<Entry> open_actions;
  std::vector<Ref> references;
  std::vector<Capture> captures_during;
};

// `entries`: the context's live thoughts in stored order, or those of them created or resolved after the checkpoint.
ResumeSince resume_since(const Checkpoint& last, const Context& now, std::span<const Entry> entries);

// NotFound "context <id>" for a missing or deleted context; an archived one
// is read like any other. An unreadable last snapshot fails the brief (Db).
Result<ResumeBrief> build_resume_brief(const Vault& vault, std::string_view context_id);

}  // namespace mor
