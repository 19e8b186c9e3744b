// The roots of a filtered stream worked out over the context's thoughts read
// once (context_thoughts.h), for the values that weigh most of a context
// (stray thoughts, notebooks): the same roots as the climbing set of
// stream_roots.cc, whose steps and checks cost an index lookup for each of
// thousands of thoughts, here found by id among the rows already read.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/services/stream/stream_cursor.h"
#include "core/services/stream/stream_filter.h"
#include "core/sql/connection.h"

namespace mor {

struct RootRange;

// Whether the filter is read this way: it chooses stray thoughts or notebooks
// and the context's facts are read set-wise (reads_set_wise).
Result<bool> climbs_in_memory(sql::Connection& conn, std::string_view context_id, const StreamFilter& filter);

// Every matching root in ascending (created_at, id) order, in the range when
// given. Needs the read indexes (Invalid "the read indexes are not there").
Result<std::vector<StreamPosition>> climbed_roots(sql::Connection& conn, std::string_view context_id,
                                                  const StreamFilter& filter, const std::optional<RootRange>& range);

}  // namespace mor
