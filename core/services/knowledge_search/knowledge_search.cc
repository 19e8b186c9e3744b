/*
 * Turns a query into ranked hits plus a count of pending sections, and the reply into JSON.
 * Whether a query vector could be made decides the path: with one, meaning joins the ranking and
 * the counts come from what the embedder slot holds; without one, words alone rank and the counts
 * are read through the connection. The index-write count must be taken before the read transaction
 * opens, and the same value goes to both the ranking and the held counts.
 */
#include "core/services/knowledge_search/knowledge_search.h"

#include <algorithm>

#include "core/base/text.h"
#include "core/records/json_array.h"
#include "core/services/knowledge/index_counts.h"
#include "core/services/knowledge_search/held_notes.h"
#include "core/services/knowledge_search/query_knowledge.h"
#include "core/vault/embedder_slot.h"
#include "core/vault/read_tx.h"

namespace mor {

size_t knowledge_hit_limit(std::optional<uint64_t> limit) {
  // The clamp runs on 64 bits before the cast, so a huge limit becomes the maximum instead of
  // being cut short by a narrower size_t.
  return static_cast<size_t>(limit ? std::clamp<uint64_t>(*limit, 1, kMostKnowledgeHits) : kDefaultKnowledgeHits);
}

Result<KnowledgeSearchReply> knowledge_search(const Vault& vault, std::string_view query,
                                              std::optional<uint64_t> limit) {
  if (trim_white_space(query).empty()) return KnowledgeSearchReply{};
  // The model runs before any connection is locked.
  std::optional<QueryVector> vector = vault.embedder_slot ? embed_query(*vault.embedder_slot, query) : std::nullopt;
  const size_t n = knowledge_hit_limit(limit);
  // Lets every note and notebook through, so this search hides nothing by caller.
  const NoteVisible everything = [](std::string_view, std::optional<std::string_view>) { return true; };

  // Read before the read begins, so that what the slot holds of the notes is never older than the read.
  std::optional<uint64_t> writes_before;
  if (vector) writes_before = told_index_writes(*vault.embedder_slot);

  return with_read_tx(*vault.shared, [&](sql::Connection& conn) -> Result<KnowledgeSearchReply> {
    KnowledgeSearchReply reply{.semantic = vector.has_value()};
    MOR_ASSIGN(auto candidates,
               query_knowledge(conn, query, vector, n, everything, vault.embedder_slot.get(), writes_before));
    auto title_of = [&conn](std::string_view notebook_id) { return notebook_title_of(conn, notebook_id); };
    MOR_ASSIGN(reply.hits, complete_knowledge_hits(conn, candidates, title_of, std::nullopt));
    KnowledgeIndexCounts counts;
    // Set only when a query vector exists, which is what makes reading the vector's model id below
    // valid.
    if (writes_before) {
      MOR_ASSIGN(auto held, held_notes(*vault.embedder_slot, conn, vector->model_id, *writes_before));
      counts = held->counts;
    } else {
      MOR_ASSIGN(counts, knowledge_index_counts(conn, ""));
    }
    reply.pending = counts.pending();
    return reply;
  });
}

OrderedJson knowledge_search_reply_json(const KnowledgeSearchReply& reply) {
  // Keys keep the order in which they are assigned, so moving these lines changes the serialized
  // text.
  OrderedJson j = OrderedJson::object();
  j["hits"] = json_array(reply.hits, knowledge_hit_json);
  j["semantic"] = reply.semantic;
  j["pending"] = reply.pending;
  return j;
}

}  // namespace mor
