// The counts beside each filter value in a context's header: the same
// predicates as the filters, summed over the context's live, unmoved thoughts
// at every level and at the top (the stream's roots).
#pragma once

#include <string_view>

#include "core/base/json.h"
#include "core/services/stream/stream_filter.h"
#include "core/sql/connection.h"

namespace mor {

struct LevelCounts {
  int64_t questions_open = 0;
  int64_t questions_in_progress = 0;
  int64_t questions_answered = 0;
  int64_t actions_open = 0;
  int64_t actions_completed = 0;
  int64_t insights = 0;
  int64_t facts = 0;
  int64_t stray_open = 0;
  int64_t stray_considered = 0;
};

struct FilterCounts {
  LevelCounts all;
  LevelCounts top;
  int64_t notebooks = 0;
};

// The counts of a context's head, all from one pass over its thoughts.
struct ContextCounts {
  FilterCounts filters;  // `notebooks`: the live, unmoved thoughts linked to a live notebook
  int64_t open_questions = 0;  // live, unmoved, open (in progress or not)
  int64_t open_actions = 0;
};

// On the caller's connection (its lock or read transaction); they write nothing.
Result<ContextCounts> read_context_counts(sql::Connection& conn, std::string_view context_id);
// The filter counts with `notebooks` as given.
Result<FilterCounts> stream_filter_counts(sql::Connection& conn, std::string_view context_id, int64_t notebooks);
// Distinct live, unmoved thoughts of the context linked to a live notebook.
Result<int64_t> count_thoughts_in_notebooks(sql::Connection& conn, std::string_view context_id);
// Live, unmoved thoughts of the context with the kind, open (in progress or not).
Result<int64_t> count_open_of_kind(sql::Connection& conn, std::string_view context_id, std::string_view kind);

OrderedJson level_counts_json(const LevelCounts& counts);
OrderedJson filter_counts_json(const FilterCounts& counts);

}  // namespace mor
