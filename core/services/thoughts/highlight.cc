#include "core/services/thoughts/highlight.h"

#include <algorithm>

#include "core/base/json.h"
#include "core/base/json_text_array.h"

namespace mor {

bool is_highlight_color(std::string_view color) {
  return std::ranges::find(kHighlightColors, color) != std::end(kHighlightColors);
}

namespace {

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
  MOR_ASSIGN(auto stmt, conn.cached(
                            "SELECT id, entry_id, start_offset, end_offset, quoted_text, color, resolved, created_at "
                            "FROM highlights WHERE deleted_at IS NULL AND entry_id IN (SELECT value FROM json_each(?1)) "
                            "ORDER BY entry_id, resolved DESC, start_offset, created_at, id"));
  stmt.bind(1, id_list);
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    MOR_ASSIGN(Highlight h, highlight_from_row(stmt));
    std::string entry = h.entry_id;
    out[entry].push_back(std::move(h));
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
