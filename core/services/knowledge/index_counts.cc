/*
 * Counts with two queries, the second being the first with one more condition, so on unchanged
 * data indexed is at most sections and pending() is never negative.
 */
#include "core/services/knowledge/index_counts.h"

#include "core/services/knowledge/section_test.h"

namespace mor {

Result<KnowledgeIndexCounts> knowledge_index_counts(sql::Connection& conn, std::string_view model_id) {
  KnowledgeIndexCounts counts;
  {
    MOR_ASSIGN(auto st, conn.cached("SELECT COUNT(*) " MOR_KNOWLEDGE_NOTES "WHERE " MOR_SECTION_TEST));
    MOR_ASSIGN(bool row, st.step());
    // A plain COUNT(*) gives a row even when nothing matches, so a missing row is a failure and
    // not zero.
    if (!row) return fail(CoreError::db(SQLITE_ERROR, "the section count gave no row"));
    MOR_ASSIGN(int64_t sections, st.integer(0));
    counts.sections = sections;
  }
  MOR_ASSIGN(auto st, conn.cached("SELECT COUNT(*) " MOR_KNOWLEDGE_NOTES "WHERE " MOR_SECTION_TEST
                                  " AND EXISTS " MOR_CHUNK_ZERO_CURRENT));
  st.bind(1, model_id);
  MOR_ASSIGN(bool row, st.step());
  if (!row) return fail(CoreError::db(SQLITE_ERROR, "the indexed count gave no row"));
  MOR_ASSIGN(int64_t indexed, st.integer(0));
  counts.indexed = indexed;
  return counts;
}

}  // namespace mor
