// What the Knowledge view polls: the loaded model and the index's coverage,
// and where the model stands.
#pragma once

#include <string>

#include "core/base/error.h"
#include "core/services/knowledge/index_counts.h"
#include "knowledge/knowledge_indexer.h"

namespace mor {

struct KnowledgeState {
  std::string model;  // the loaded model's id; empty while none is loaded
  bool ready = false;
  KnowledgeIndexCounts counts;
  // A stored ready without a loaded model reads as missing; downloaded is 0 unless downloading.
  ModelState model_state;
};

Result<KnowledgeState> read_knowledge_state(KnowledgeIndexer& indexer);

}  // namespace mor
