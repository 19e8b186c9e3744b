/*
 * Reads live highlights and groups them by thought. The loaders all end in one query: a single id
 * becomes a list of one, a list becomes a JSON array, and json_each unpacks it in SQLite, so one
 * cached statement serves lists of any length. The grouping relies on the sort order of the rows
 * to drop repeats.
 */
#include "core/services/thoughts/highlight.h"

#include <algorithm>

#include "core/base/json.h"
#include "core/base/json_text_array.h"

namespace mor {

bool is_highlight_color(std::string_view color) {
  return std::ranges::find(kHighlightColors, color) != std::end(kHighlightColors);
}

namespace {

// Columns are read by position, so these numbers must follow the SELECT in load_listed_highlights.
Result<Highlight> highlight_from_row(const sql::Statement& row) {
  Highlight h;
  MOR_ASSIGN(h.id, row.text(0));
  MOR_ASSIGN(h.entry_id, row.text(1));
  MOR_ASSIGN(h.start, row.integer(2));
  MOR_ASSIGN(h.end, row.integer(3));
  MOR_ASSIGN(h.quoted_text, row.text(4));
  MOR_ASSIGN(h.color, row.text(5));
  MOR_ASSIGN(h.resolved, row.flag(6));
  MOR_ASSIGN(h.created_at, row.integer(7));
  return h;
}

}  // namespace

Result<HighlightsByEntry> load_highlights(sql::Connection& conn, std::span<const std::string> entry_ids) {
  if (entry_ids.empty()) return HighlightsByEntry{};
  return load_listed_highlights(conn, json_text_array(entry_ids));
}

Result<HighlightsByEntry> load_listed_highlights(sql::Connection& conn, std::string_view id_list) {
  HighlightsByEntry out;
  // Each id is looked up where it stands in the list, with no set of the ids
  // built first; an id listed twice finds its highlights twice, next to each
  // other in this order, and they are kept once.
  MOR_ASSIGN(auto stmt, conn.cached(
                            "SELECT h.id, h.entry_id, h.start_offset, h.end_offset, h.quoted_text, h.color, h.resolved, "
                            "h.created_at FROM json_each(?1) j CROSS JOIN highlights h INDEXED BY highlights_by_entry "
                            "ON h.entry_id = j.value AND h.deleted_at IS NULL "
                            "ORDER BY h.entry_id, h.resolved DESC, h.start_offset, h.created_at, h.id"));
  stmt.bind(1, id_list);
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    MOR_ASSIGN(Highlight h, highlight_from_row(stmt));
    std::vector<Highlight>& of_entry = out[h.entry_id];
    // With the ids [a, a], a highlight h1 of a comes back as two rows; the second equals back()
    // and is dropped. Since the order ends in h.id, no other highlight can stand between the two.
    if (!of_entry.empty() && of_entry.back().id == h.id) continue;
    of_entry.push_back(std::move(h));
  }
  return out;
}

Result<std::vector<Highlight>> load_entry_highlights(sql::Connection& conn, std::string_view entry_id) {
  const std::string ids[] = {std::string(entry_id)};
  MOR_ASSIGN(HighlightsByEntry found, load_highlights(conn, ids));
  auto it = found.find(ids[0]);
  if (it == found.end()) return std::vector<Highlight>{};
  return std::move(it->second);
}

}  // namespace mor
