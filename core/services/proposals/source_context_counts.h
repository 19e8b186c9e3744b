// The contexts a notebook was made from, each with how many of its thoughts
// changed after the notebook last took it in.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/services/notebooks/notebook_sources.h"
#include "core/vault/vault.h"

namespace mor {

struct SourceContextCount {
  SourceContextRow row;
  std::optional<int64_t> changed_since;  // none for a deleted context or a link never synced
};

// Empty for a notebook that matches nothing or has no live links.
Result<std::vector<SourceContextCount>> notebook_source_contexts(const Vault& vault, std::string_view notebook_id);

}  // namespace mor
