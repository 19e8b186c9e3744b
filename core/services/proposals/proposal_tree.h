// Where the sections of a draft sit: as proposed, or where the user put them.
// The tree and its outline are worked out from the effective placements, so a
// parent that is missing, or a cycle of parents, never loses a section.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/sql/connection.h"

namespace mor {

struct ProposalNode {
  std::string id;
  std::optional<std::string> parent_proposal_id;  // as proposed; none is the top
  int64_t position = 0;
  bool placed = false;  // the user has placed it
  std::optional<std::string> placed_parent;
  std::optional<int64_t> placed_position;  // none reads as 0
};

struct Placement {
  std::optional<std::string> parent;
  int64_t position = 0;
};

Placement effective_placement(const ProposalNode& node);

struct ProposalChildren {
  std::vector<size_t> roots;                              // indexes into the node list
  std::map<std::string, std::vector<size_t>> children;    // by parent id
};

// A node whose parent is none, not in the list, or itself is a root; each
// group in placement order (effective position, then id byte by byte).
ProposalChildren proposal_children(const std::vector<ProposalNode>& nodes);

struct OutlineEntry {
  size_t index = 0;
  uint8_t depth = 0;  // held at 255
};

// Pre-order from the roots, then every node a cycle kept out, each once.
std::vector<OutlineEntry> proposal_outline(const std::vector<ProposalNode>& nodes);

// Every section of the generation, whatever its status, by position, then id.
Result<std::vector<ProposalNode>> load_proposal_nodes(sql::Connection& conn, std::string_view generation_id);
// Only the pending sections, in the same order.
Result<std::vector<ProposalNode>> load_pending_nodes(sql::Connection& conn, std::string_view generation_id);

}  // namespace mor
