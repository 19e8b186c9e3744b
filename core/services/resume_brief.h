// The resume brief: what a user needs to pick a context up again, read under
// one hold of one connection so that its parts describe the same moment.
// Only the parts read so far are here: the context, its parent and its
// references; children, the last checkpoint with what changed since, the
// open lists and the captures taken during it come with the resume command.
#pragma once

#include <optional>
#include <vector>

#include "core/records/context.h"
#include "core/records/ref.h"
#include "core/services/contexts/context_lists.h"

namespace mor {

struct ResumeBrief {
  Context context;
  std::optional<ContextSummary> parent;  // only a live parent outside the Archive
  std::vector<Ref> references;
};

// NotFound "context <id>" for a missing or deleted context; an archived one is read like any other.
Result<ResumeBrief> build_resume_brief(const Vault& vault, std::string_view context_id);

}  // namespace mor
