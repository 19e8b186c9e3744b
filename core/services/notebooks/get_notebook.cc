/*
 * Reads a notebook's detail, with thoughts limited by kPageThoughtCut, or a single note, over a
 * reader connection and without a write transaction.
 */
#include "core/services/notebooks/notebook_operations.h"

namespace mor {

Result<NotebookDetail> get_notebook(const Vault& vault, std::string_view id) {
  return with_reader(*vault.shared,
                     [&](sql::Connection& conn) { return load_notebook_detail(conn, id, kPageThoughtCut); });
}

Result<Note> get_note(const Vault& vault, std::string_view id) {
  return with_reader(*vault.shared, [&](sql::Connection& conn) { return load_note(conn, id); });
}

}  // namespace mor
