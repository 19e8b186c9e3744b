/*
 * Reads a notebook's context links and, for those that are live and were synced, counts the
 * thoughts changed since synced_seq, using one reader connection for the rows and the counts.
 */
#include "core/services/proposals/source_context_counts.h"

#include <string>
#include <utility>

namespace mor {

Result<std::vector<SourceContextCount>> notebook_source_contexts(const Vault& vault, std::string_view notebook_id) {
  return with_reader(*vault.shared, [&](sql::Connection& conn) -> Result<std::vector<SourceContextCount>> {
    MOR_ASSIGN(std::vector<SourceContextRow> rows, source_context_rows(conn, notebook_id));
    std::vector<SourceContextCount> out;
    out.reserve(rows.size());
    for (SourceContextRow& row : rows) {
      SourceContextCount counted{std::move(row), std::nullopt};
      // Row was moved into counted, so it is read from there. The test for synced_seq also guards
      // the dereference below.
      if (!counted.row.deleted && counted.row.synced_seq) {
        MOR_ASSIGN(counted.changed_since,
                   count_changed_thoughts_since(conn, {counted.row.context_id}, *counted.row.synced_seq));
      }
      out.push_back(std::move(counted));
    }
    return out;
  });
}

}  // namespace mor
