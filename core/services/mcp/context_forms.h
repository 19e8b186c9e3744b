// How contexts are handed to AI applications: the summary list_contexts gives
// for each shared context, and the context's own fields that the first page or
// window of read_context carries. Keys come out in ascending byte order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/base/json.h"
#include "core/records/context.h"

namespace mor {

struct ContextSummaryRow {
  std::string id;
  std::string title;
  std::string description;
  std::string current_state;
  std::string next_action;
  std::optional<Finished> finished;
  int64_t last_active_at = 0;
  std::optional<std::string> folder;  // the folder's name
  int64_t thoughts = 0;               // neither deleted nor moved away
};

inline constexpr size_t kSummaryTextChars = 300;

// Every key present: the three texts as one-line previews of 300 characters,
// `finished` and `folder` null when there is none, the title in full.
Json context_summary_json(const ContextSummaryRow& row);

// Adds the context's texts that hold a non-white-space character, whole, and
// `finished` when the context is finished.
void add_context_fields(Json& object, const Context& context);

}  // namespace mor
