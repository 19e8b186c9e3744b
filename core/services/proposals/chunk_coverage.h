// Which citations in a conversion's replies name something the request was
// really given. Every complete request, in plan order (level, ordinal,
// attempt), is given the items of its units, the tags its merged parts cite,
// and, for the write request, c1 (the context's own fields). A map or reduce
// reply is first read back from its local tags into source tags; then every
// tag the request was not given is removed and counted, and a group left
// empty goes with the spaces before it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/services/conversion/chunks.h"
#include "core/services/conversion/scope.h"

namespace mor {

struct ChunkCoverage {
  std::map<std::string, std::string> texts;               // request id → its reply in source tags, cleaned
  std::map<std::string, std::vector<std::string>> cited;  // request id → the tags kept, distinct, in order
  int64_t dropped = 0;                                    // citations removed in all requests
};

// Never fails: unreadable members count as none and unknown request ids give no tags.
ChunkCoverage collect_chunk_coverage(const Scope& scope, const std::vector<SynthesisChunk>& requests);
// The same for one more request, which comes after every one `coverage` holds in plan order.
void add_chunk_coverage(const Scope& scope, const SynthesisChunk& request, ChunkCoverage& coverage);

}  // namespace mor
