// The `filter` of a read_context window: the stream filter's seven parts as a
// client writes them, and the echo of the parts it set. Each enumerated part
// is read as its word, or as a map whose one key is the word and whose value
// is null; nothing the client sends reaches SQL but the fixed condition of a
// word it chose.
#pragma once

#include <optional>

#include "core/base/json.h"
#include "core/services/stream/stream_filter.h"

namespace mor {

struct FilterArg {
  std::optional<QuestionFilter> questions;
  std::optional<ActionFilter> actions;
  std::optional<bool> insights;
  std::optional<bool> facts;
  std::optional<StrayFilter> stray;
  std::optional<bool> notebooks;
  std::optional<LevelFilter> levels;

  StreamFilter stream_filter() const;
  // Whether it narrows anything: only `levels`, or only false values, does not.
  bool is_set() const;
};

// Absent or null gives none. Invalid "`filter` must be an object", "`filter`
// has no part `<key>` (it takes: …)" for the first unknown key in byte order,
// or "invalid `filter`: " and what the part's value should have been. A part
// given as null is unset.
Result<std::optional<FilterArg>> filter_arg(const Json& args);

// The parts the filter sets, false ones included, with the stream filter's words.
Json filter_echo(const FilterArg& filter);

}  // namespace mor
