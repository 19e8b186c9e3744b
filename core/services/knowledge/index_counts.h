// How far the Knowledge index is: the sections of Knowledge and how many of
// them have a current vector of one model for their first chunk.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/error.h"
#include "core/sql/connection.h"

namespace mor {

struct KnowledgeIndexCounts {
  int64_t sections = 0;
  int64_t indexed = 0;
  int64_t pending() const { return sections - indexed; }
};

// Both counts on the connection the caller holds (and has locked); the empty
// model id counts nothing as indexed.
Result<KnowledgeIndexCounts> knowledge_index_counts(sql::Connection& conn, std::string_view model_id);

}  // namespace mor
