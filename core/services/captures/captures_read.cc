#include "core/services/captures/captures_read.h"

#include "core/base/text.h"
#include "core/records/context.h"

namespace mor {

namespace {

constexpr std::string_view kExtraItems =
    ", dc.title"
    ", COALESCE("
    "(SELECT e.context_id FROM links l JOIN entries e ON e.id = l.from_id AND e.deleted_at IS NULL "
    "JOIN contexts fc ON fc.id = e.context_id AND fc.deleted_at IS NULL "
    "WHERE l.from_type = 'entry' AND l.to_type = 'capture' AND l.to_id = c.id AND l.relation = 'derived_from' "
    "AND l.deleted_at IS NULL LIMIT 1), "
    "(SELECT x.id FROM links l JOIN contexts x ON x.id = l.from_id AND x.deleted_at IS NULL "
    "WHERE l.from_type = 'context' AND l.to_type = 'capture' AND l.to_id = c.id AND l.relation = 'derived_from' "
    "AND l.deleted_at IS NULL LIMIT 1))"
    ", (SELECT p.body FROM captures p WHERE p.id = c.parent_id)";
constexpr std::string_view kFrom =
    " FROM captures c LEFT JOIN contexts dc ON dc.id = c.during_context_id AND dc.deleted_at IS NULL"
    " WHERE c.deleted_at IS NULL";
constexpr std::string_view kFromDismissed =
    " FROM captures c INDEXED BY read_dismissed_captures LEFT JOIN contexts dc ON dc.id = c.during_context_id "
    "AND dc.deleted_at IS NULL WHERE c.deleted_at IS NULL";
constexpr std::string_view kNewestFirst = " ORDER BY c.priority DESC, c.created_at DESC, c.rid DESC";

std::string_view order_for(const std::optional<TriageState>& state) {
  if (state == TriageState::Inbox) return " ORDER BY c.position, c.rid DESC";
  if (state == TriageState::Dismissed) return " ORDER BY c.triaged_at DESC, c.position, c.rid DESC";
  return kNewestFirst;
}

std::string select_items() { return "SELECT " + qualify_columns("c", kCaptureColumns) + std::string(kExtraItems); }

// A page picks its rows by key first, so the per-row lookups run only for the rows it returns. The
// keys come from the table itself: the partial index the planner would pick holds none of them.
std::string page_sql(bool after) {
  return select_items() + ", c.priority, c.rid FROM (SELECT rid FROM captures NOT INDEXED WHERE deleted_at IS NULL" +
         (after ? " AND (priority, created_at, rid) < (?2, ?3, ?4)" : "") +
         " ORDER BY priority DESC, created_at DESC, rid DESC LIMIT ?1) page JOIN captures c ON c.rid = page.rid"
         " LEFT JOIN contexts dc ON dc.id = c.during_context_id AND dc.deleted_at IS NULL" +
         std::string(kNewestFirst);
}

// Reads the rows, then the titles of the contexts they were filed into.
Result<std::vector<CaptureListItem>> read_items(sql::Connection& conn, sql::Statement& stmt,
                                                std::optional<CaptureCursor>* last) {
  std::vector<CaptureListItem> items;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    CaptureListItem item;
    MOR_ASSIGN(item.capture, capture_from_row(stmt));
    MOR_ASSIGN(item.during_context_title, stmt.optional_text(24));
    MOR_ASSIGN(item.filed_context_id, stmt.optional_text(25));
    MOR_ASSIGN(item.parent_text, stmt.optional_text(26));
    if (last) {
      CaptureCursor cursor;
      MOR_ASSIGN(cursor.priority, stmt.integer(27));
      MOR_ASSIGN(cursor.rid, stmt.integer(28));
      cursor.created_at = item.capture.created_at;
      *last = cursor;
    }
    items.push_back(std::move(item));
  }
  stmt.reset();
  for (auto& item : items) {
    if (!item.filed_context_id) continue;
    // A title that cannot be read is left out; the row keeps its context id.
    if (auto context = load_context(conn, *item.filed_context_id)) item.filed_context_title = context->title;
  }
  return items;
}

}  // namespace

std::string qualify_columns(std::string_view alias, std::string_view columns) {
  std::string out;
  size_t start = 0;
  while (start <= columns.size()) {
    size_t comma = columns.find(',', start);
    std::string_view name =
        trim_white_space(columns.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (!out.empty()) out += ", ";
    out.append(alias).append(".").append(name);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

Result<std::vector<CaptureListItem>> query_captures(sql::Connection& conn, const CaptureFilter& filter) {
  // The Archive's tasks come in the order of their index, read backwards.
  const bool by_index = filter.state == TriageState::Dismissed && conn.has_read_indexes();
  std::string sql = select_items() + (by_index ? std::string(kFromDismissed) : std::string(kFrom));
  if (filter.state) sql += " AND c.triage_state = '" + std::string(triage_state_word(*filter.state)) + "'";
  sql += std::string(order_for(filter.state)) + " LIMIT ?1";
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, filter.limit.value_or(500));
  return read_items(conn, stmt, nullptr);
}

Result<std::vector<CaptureListItem>> list_captures(const Vault& vault, const CaptureFilter& filter) {
  return with_reader(*vault.shared, [&](sql::Connection& conn) { return query_captures(conn, filter); });
}

Result<CapturePage> list_captures_page(const Vault& vault, const std::optional<CaptureCursor>& after, int64_t limit) {
  static const std::string first = page_sql(false);
  static const std::string later = page_sql(true);
  return with_reader(*vault.shared, [&](sql::Connection& conn) -> Result<CapturePage> {
    MOR_ASSIGN(auto stmt, conn.cached(after ? later : first));
    stmt.bind(1, limit);
    if (after) stmt.bind(2, after->priority).bind(3, after->created_at).bind(4, after->rid);
    std::optional<CaptureCursor> last;
    CapturePage page;
    MOR_ASSIGN(page.items, read_items(conn, stmt, &last));
    if (limit > 0 && static_cast<int64_t>(page.items.size()) == limit) page.next = last;
    return page;
  });
}

}  // namespace mor
