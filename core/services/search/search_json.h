// The JSON form of global search's reply: six lists of hits, every key
// written (absent values as null).
#pragma once

#include "core/base/json.h"
#include "core/services/search/search_hits.h"

namespace mor {

OrderedJson search_hit_json(const SearchHit& hit);
// Keys contexts, entries, captures, references, checkpoints, notes, in this order.
OrderedJson search_results_json(const SearchResults& results);

}  // namespace mor
