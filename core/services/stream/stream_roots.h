// Choosing the roots of a stream page among the context's live top-level
// thoughts that are not answers, in (created_at, id) order, optionally in a
// creation-time range. Without a filter, one keyset query per question, which
// reads each root's whole row too; with one, every matching root is found in
// one query, once per page, and the page's questions are answered from that list.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/records/entry.h"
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

// A root read whole: its live row, and whether a live child or an answer lies beneath it.
struct RootRow {
  Entry row;
  bool below = false;
};

// The roots beyond the bound (all without one), nearest first: descending or ascending.
class StreamRoots {
 public:
  virtual ~StreamRoots() = default;
  // Invalid "bad comparison" for a comparison not among the four.
  virtual Result<std::vector<StreamPosition>> take(const std::optional<RootBound>& bound, bool descending,
                                                   int64_t limit) = 0;
  // Whether one root lies beyond the position.
  virtual Result<bool> any(const RootBound& bound);
  // The rows of the roots that take has given, where it reads them whole (the
  // plain stream), handed over once; none where it reads positions only.
  virtual std::vector<RootRow> take_rows() { return {}; }
};

// The roots of the plain stream, each question one query on the connection;
// take reads the roots' rows with their positions.
std::unique_ptr<StreamRoots> plain_stream_roots(sql::Connection& conn, std::string_view context_id,
                                                const std::optional<RootRange>& range);
// The roots of a filtered stream (`filter` already normalised), all read at once.
Result<std::unique_ptr<StreamRoots>> filtered_stream_roots(sql::Connection& conn, std::string_view context_id,
                                                           const StreamFilter& filter,
                                                           const std::optional<RootRange>& range);

}  // namespace mor
