#include "core/services/captures/captures_read.h"

#include "core/base/json_text_array.h"
#include "core/base/text.h"
#include "core/records/context.h"

namespace mor {

namespace {

// The parent's wording is looked up only for a row that has a parent.
constexpr std::string_view kExtraItems =
    ", dc.title, CASE WHEN c.parent_id IS NOT NULL THEN (SELECT p.body FROM captures p WHERE p.id = c.parent_id) END";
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

// The context each listed capture was filed into, for all of them in one
// statement: the context of the first live link from a live thought in a live
// context, else the first live link from a live context. The first is the one
// with the lowest rowid, the order the links' index gives links to one capture.
// Each id is looked up in that index where it stands in the list.
Status read_filed_contexts(sql::Connection& conn, std::vector<CaptureListItem>& items) {
  if (items.empty()) return {};
  std::vector<std::string> ids;
  ids.reserve(items.size());
  for (const auto& item : items) ids.push_back(item.capture.id);
  MOR_ASSIGN(auto stmt,
             conn.cached("SELECT j.key, l.rowid, l.from_type = 'entry', x.id FROM json_each(?1) j CROSS JOIN links l "
                         "INDEXED BY links_to "
                         "ON l.to_type = 'capture' AND l.to_id = j.value AND l.relation = 'derived_from' "
                         "AND l.deleted_at IS NULL "
                         "LEFT JOIN entries e ON l.from_type = 'entry' AND e.id = l.from_id AND e.deleted_at IS NULL "
                         "JOIN contexts x ON x.id = CASE l.from_type WHEN 'entry' THEN e.context_id "
                         "WHEN 'context' THEN l.from_id END AND x.deleted_at IS NULL"));
  stmt.bind(1, json_text_array(ids));
  struct Found {
    int64_t rowid = 0;
    bool from_thought = false;
  };
  std::vector<std::optional<Found>> found(items.size());
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    MOR_ASSIGN(int64_t at, stmt.integer(0));
    MOR_ASSIGN(int64_t rowid, stmt.integer(1));
    MOR_ASSIGN(bool from_thought, stmt.flag(2));
    auto& best = found.at(static_cast<size_t>(at));
    const bool better =
        !best || (from_thought && !best->from_thought) || (from_thought == best->from_thought && rowid < best->rowid);
    if (!better) continue;
    best = Found{rowid, from_thought};
    MOR_ASSIGN(items[static_cast<size_t>(at)].filed_context_id, stmt.text(3));
  }
  stmt.reset();
  return {};
}

// Reads the rows, with room made for `expected` of them, then the contexts they
// were filed into and their titles.
Result<std::vector<CaptureListItem>> read_items(sql::Connection& conn, sql::Statement& stmt,
                                                std::optional<CaptureCursor>* last, size_t expected = 0) {
  std::vector<CaptureListItem> items;
  items.reserve(expected);
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    CaptureListItem item;
    MOR_ASSIGN(item.capture, capture_from_row(stmt));
    MOR_ASSIGN(item.during_context_title, stmt.optional_text(24));
    MOR_ASSIGN(item.parent_text, stmt.optional_text(25));
    if (last) {
      CaptureCursor cursor;
      MOR_ASSIGN(cursor.priority, stmt.integer(26));
      MOR_ASSIGN(cursor.rid, stmt.integer(27));
      cursor.created_at = item.capture.created_at;
      *last = cursor;
    }
    items.push_back(std::move(item));
  }
  stmt.reset();
  MOR_TRY(read_filed_contexts(conn, items));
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
    std::string_view name = trim_white_space(
        columns.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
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
  const int64_t limit = filter.limit.value_or(500);
  stmt.bind(1, limit);
  size_t expected = 0;
  // The whole Archive: its index counts the rows first, in the same read, so
  // that room is made for them once rather than the list moving as it grows.
  if (by_index && limit < 0) {
    MOR_ASSIGN(auto count, conn.cached("SELECT count(*) FROM captures INDEXED BY read_dismissed_captures "
                                       "WHERE triage_state = 'dismissed' AND deleted_at IS NULL"));
    MOR_ASSIGN(bool row, count.step());
    if (row) {
      MOR_ASSIGN(int64_t n, count.integer(0));
      expected = static_cast<size_t>(n);
    }
    count.reset();
  }
  return read_items(conn, stmt, nullptr, expected);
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
