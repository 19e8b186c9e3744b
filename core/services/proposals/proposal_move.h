// Moving one section of a draft: under another section or to the top, at a
// place among its new siblings. Pure: the placements to write, or why not.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/services/proposals/proposal_tree.h"

namespace mor {

inline constexpr int kDeepestNesting = 6;  // sections above a section, at most

struct ProposalPlacement {
  std::string id;
  std::optional<std::string> parent;  // none is the top
  int64_t position = 0;
};

// The renumbered old sibling group (when the parent changes), then the new one.
std::expected<std::vector<ProposalPlacement>, std::string> move_proposal_note(
    const std::vector<ProposalNode>& nodes, std::string_view section_id, const std::optional<std::string>& parent,
    size_t index);

}  // namespace mor
