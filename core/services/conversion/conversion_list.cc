/*
 * Reads the conversion list with one cached query and turns each row into an item. Column numbers
 * in the reader follow the SELECT order, so the two change together. One unreadable row fails the
 * whole list.
 */
#include "core/services/conversion/conversion_list.h"

namespace mor {

namespace {

// The scope's target is read by SQLite so that no scope is parsed here.
constexpr std::string_view kListQuery =
    "SELECT g.id, g.context_id, COALESCE(c.title, ''), COALESCE(g.edited_title, g.title), g.status, "
    "g.exploration_id, g.updated_at, COALESCE(json_type(g.scope, '$.target') NOT IN ('null'), 0), "
    "CASE WHEN g.provider = 'mcp' THEN g.requested_model END "
    "FROM exploration_generations g LEFT JOIN contexts c ON c.id = g.context_id "
    "WHERE g.archived_at IS NULL AND (?1 OR g.status IN ('running', 'review', 'stopped', 'failed')) "
    "ORDER BY g.updated_at DESC, g.id";

Result<ConversionListItem> read_conversion_list_item(const sql::Statement& row) {
  ConversionListItem item;
  MOR_ASSIGN(item.id, row.text(0));
  MOR_ASSIGN(item.context_id, row.text(1));
  MOR_ASSIGN(item.context_title, row.text(2));
  MOR_ASSIGN(item.title, row.text(3));
  MOR_ASSIGN(item.status, read_generation_status(row, 4));
  MOR_ASSIGN(item.exploration_id, row.optional_text(5));
  MOR_ASSIGN(item.updated_at, row.integer(6));
  // A scope without a target gives SQL NULL, which COALESCE turns into 0; a JSON null also gives
  // 0, and a target of another type gives 1.
  MOR_ASSIGN(int64_t updates, row.integer(7));
  item.updates = updates != 0;
  MOR_ASSIGN(item.proposed_by, row.optional_text(8));
  return item;
}

}  // namespace

Result<std::vector<ConversionListItem>> list_conversions(sql::Connection& conn, bool all) {
  MOR_ASSIGN(auto stmt, conn.cached(kListQuery));
  // Binding 1 makes the status condition true for each row; archived rows stay out either way.
  stmt.bind(1, int64_t{all ? 1 : 0});
  std::vector<ConversionListItem> items;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    MOR_ASSIGN(auto item, read_conversion_list_item(stmt));
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace mor
