// The Knowledge view's search: the query embedded first with no lock held,
// then the ranking, the hits and how far the index is from covering
// Knowledge, all in one read on the reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/services/knowledge_search/knowledge_hits.h"
#include "core/vault/vault.h"

namespace mor {

inline constexpr uint64_t kDefaultKnowledgeHits = 12;
inline constexpr uint64_t kMostKnowledgeHits = 50;

struct KnowledgeSearchReply {
  std::vector<KnowledgeHit> hits;
  bool semantic = false;  // a query vector was made, so meaning took part
  int64_t pending = 0;    // sections of Knowledge without a vector of the query's model
};

// None gives 12; a given limit is held to 1 to 50.
size_t knowledge_hit_limit(std::optional<uint64_t> limit);

// A blank query answers at once, touching neither the model nor the vault.
Result<KnowledgeSearchReply> knowledge_search(const Vault& vault, std::string_view query,
                                              std::optional<uint64_t> limit);

// Keys hits, semantic, pending.
OrderedJson knowledge_search_reply_json(const KnowledgeSearchReply& reply);

}  // namespace mor
