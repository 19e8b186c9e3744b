// One thing a draft section cites, and the stored JSON form of a section's
// list of them: an array without white space of objects with the keys tag,
// source_type, id, rev, contexts in that order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mor {

struct ProposalSource {
  std::string tag;          // a conversion's citation tag; empty for an AI application's proposal
  std::string source_type;  // entry, exploration_note, ref or context
  std::string id;
  int64_t rev = 0;  // when the material was read
  std::vector<std::string> contexts;
  bool operator==(const ProposalSource&) const = default;
};

std::string sources_json(const std::vector<ProposalSource>& sources);

}  // namespace mor
