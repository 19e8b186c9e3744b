// Short local tags for one request of a hierarchical conversion: a map
// request's items, or the tags that the replies a reduce request merges
// cite, numbered per letter from 1 (t12, n3, t5 become t1, n1, t2). The
// prompt writes the request's material through the map; validation reads its
// reply back through the inverse.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/services/conversion/chunks.h"
#include "core/services/conversion/members.h"
#include "core/services/conversion/scope.h"
#include "core/services/proposals/citation_tags.h"

namespace mor {

// Source tag to local tag; empty for a scope of version 1 (whose requests all
// used the source tags) and for a write request. `part_texts` holds the
// earlier requests' replies in source tags by request id; an unknown id adds nothing.
TagMap member_tags(const Scope& scope, ChunkStage stage, const Members& members,
                   const std::map<std::string, std::string>& part_texts);

// The tags of the items that these units' lines name, unit by unit and line
// by line; units and items beyond the scope's add nothing.
std::vector<std::string> unit_item_tags(const Scope& scope, const std::vector<uint64_t>& units);

}  // namespace mor
