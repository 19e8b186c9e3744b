// Choosing the roots of a stream page: one keyset query over the context's
// live top-level thoughts that are not answers, in (created_at, id) order,
// optionally narrowed by a filter and a creation-time range.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/services/stream/stream_cursor.h"
#include "core/services/stream/stream_filter.h"
#include "core/sql/connection.h"

namespace mor {

struct RootBound {
  std::string_view comparison;  // "<", ">", "<=" or ">=" against the position
  StreamPosition position;
};

struct RootRange {
  int64_t from = 0;    // created_at at or after
  int64_t before = 0;  // created_at before
};

// `filter` is already normalised. Invalid "bad comparison" for any other comparison.
Result<std::vector<StreamPosition>> select_stream_roots(sql::Connection& conn, std::string_view context_id,
                                                        const std::optional<StreamFilter>& filter,
                                                        const std::optional<RootBound>& bound, bool descending,
                                                        int64_t limit, const std::optional<RootRange>& range);

// Whether one root lies beyond the position: descending for "<" and "<=", ascending otherwise.
Result<bool> stream_has_more(sql::Connection& conn, std::string_view context_id,
                             const std::optional<StreamFilter>& filter, const RootBound& bound,
                             const std::optional<RootRange>& range);

}  // namespace mor
