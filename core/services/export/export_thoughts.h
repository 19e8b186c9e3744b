// The thoughts of a context file: one section per kind, each thought with its
// rationale, its answers and the thoughts beneath it nested as list items.
#pragma once

#include <string>
#include <vector>

#include "core/records/entry.h"
#include "core/services/thoughts/links_read.h"

namespace mor::md {

// `entries` in list order (oldest first); `links` as the context's link list gives them.
std::string thought_sections(const std::vector<Entry>& entries, const std::vector<LinkView>& links);

}  // namespace mor::md
