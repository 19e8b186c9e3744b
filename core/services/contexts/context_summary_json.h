// The JSON form of one row of a context list, as every command that answers
// with context summaries sends it.
#pragma once

#include "core/base/json.h"
#include "core/services/contexts/context_lists.h"

namespace mor {

// Eighteen keys in record order; absent values are null, never left out.
OrderedJson serialize_context_summary(const ContextSummary& summary);
OrderedJson serialize_context_summaries(const std::vector<ContextSummary>& summaries);

}  // namespace mor
