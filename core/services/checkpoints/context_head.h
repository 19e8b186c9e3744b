// The context head: everything a context panel shows above its stream, read
// in one read transaction so that its parts describe one moment.
#pragma once

#include <optional>
#include <vector>

#include "core/records/checkpoint.h"
#include "core/records/context.h"
#include "core/records/ref.h"
#include "core/services/contexts/context_lists.h"
#include "core/services/stream/filter_counts.h"
#include "core/services/thoughts/links_read.h"

namespace mor {

// Where the user left off: the newest checkpoint that is not "auto".
struct ContextHeadResume {
  CheckpointSummary checkpoint;
  std::string planned;    // the next action the snapshot recorded; empty when it has none
  int64_t new_notes = 0;  // live thoughts created after it, moved ones included
};

struct ContextHead {
  Context context;
  std::optional<ContextSummary> parent;  // only a live parent outside the Archive
  std::vector<ContextSummary> children;  // live, outside the Archive
  std::optional<ContextHeadResume> resume;
  std::vector<Ref> references;
  std::vector<CheckpointSummary> checkpoints;  // every kind, newest first
  std::vector<LinkView> links;                 // live links with this context at one end
  int64_t open_questions = 0;
  int64_t open_actions = 0;
  int64_t explorations = 0;  // live, unmoved thoughts linked to a live notebook
  FilterCounts filter_counts;
};

// NotFound "context <id>" for a missing or deleted context; an archived one
// is read like any other. A snapshot that is not JSON, or whose planned action
// is not a text, gives `planned` empty and one line on standard error.
Result<ContextHead> read_context_head(sql::Connection& conn, std::string_view id);
Result<ContextHead> context_head(const Vault& vault, std::string_view id);

}  // namespace mor
