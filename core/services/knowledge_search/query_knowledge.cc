/*
 * Lets the keyword half and, when a query vector is given, the meaning half add to one shared
 * fusion table, then ranks that table.
 */
#include "core/services/knowledge_search/query_knowledge.h"

#include "core/services/knowledge_search/knowledge_parts.h"
#include "core/services/search/search_terms.h"

namespace mor {

Result<std::vector<KnowledgeCandidate>> query_knowledge(sql::Connection& conn, std::string_view text,
                                                        const std::optional<QueryVector>& query, size_t limit,
                                                        const NoteVisible& note_visible, EmbedderSlot* vectors,
                                                        std::optional<uint64_t> index_writes_before) {
  FusionTable table;
  MOR_TRY(fuse_keyword_part(conn, knowledge_terms(text), note_visible, table));
  if (query) MOR_TRY(fuse_meaning_part(conn, *query, note_visible, table, vectors, index_writes_before));
  // The limit applies to the fused list: a note second in both halves, 2 / 62, must beat one first
  // in a single half, 1 / 61.
  return std::move(table).ranked(limit);
}

}  // namespace mor
