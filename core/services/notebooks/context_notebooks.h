// The notebooks a context feeds, as its panel lists them: every live notebook
// linked to the context, holding a linked thought of it, or with a note drawn
// from it; the most recently worked on first.
#pragma once

#include <string>
#include <vector>

#include "core/vault/vault.h"

namespace mor {

struct NotebookSummary {
  std::string id;
  std::string title;
  int64_t notes = 0;       // live notes
  int64_t updated_at = 0;  // the later of the notebook's and its newest note's, deleted notes included
  std::vector<std::string> also_from;  // titles of the other live contexts it draws on, in byte order
  bool in_knowledge = false;
};

// A context nothing names gives an empty list; the context itself is not checked.
Result<std::vector<NotebookSummary>> context_notebooks(const Vault& vault, std::string_view context_id);

}  // namespace mor
