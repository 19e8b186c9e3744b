/*
 * Counts the Inbox by branches instead of rows: open captures that share a top-most Inbox ancestor
 * add one together. A reader loads the undeleted Inbox rows, and the count then runs in memory on
 * that list.
 */
#include "core/services/inbox_count.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace mor {

namespace {

struct InboxRow {
  std::string id;
  std::optional<std::string> parent_id;
  bool open = false;
};

// Done rows are read too, because an open task below a done parent needs that parent to reach its
// top.
Result<std::vector<InboxRow>> read_inbox_rows(sql::Connection& conn) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT id, parent_id, position, done_at IS NULL FROM captures "
                                    "WHERE triage_state = ?1 AND deleted_at IS NULL ORDER BY position, rid DESC"));
  stmt.bind(1, "inbox");
  std::vector<InboxRow> rows;
  for (;;) {
    MOR_ASSIGN(bool more, stmt.step());
    if (!more) return rows;
    InboxRow row;
    MOR_ASSIGN(row.id, stmt.text(0));
    MOR_ASSIGN(row.parent_id, stmt.optional_text(1));
    MOR_ASSIGN(row.open, stmt.flag(3));
    rows.push_back(std::move(row));
  }
}

// Each open task names its top-most Inbox ancestor; the distinct names are the count.
int64_t count_open_branches(const std::vector<InboxRow>& rows) {
  // Keys and values point into `rows`, which must stay unchanged while the map and the set are in
  // use.
  std::unordered_map<std::string_view, const std::optional<std::string>*> parent_of;
  for (const InboxRow& row : rows) parent_of.emplace(row.id, &row.parent_id);
  std::unordered_set<std::string_view> tops;
  for (const InboxRow& row : rows) {
    if (!row.open) continue;
    std::string_view top = row.id;
    // Bounded by the number of rows, so a stored loop of parents cannot hang the count.
    for (size_t steps = 0; steps < rows.size(); ++steps) {
      const auto& parent = *parent_of.at(top);
      // A parent outside the list, such as one no longer in the Inbox, leaves the current row as
      // the top.
      if (!parent || !parent_of.contains(*parent)) break;
      top = *parent;
    }
    tops.insert(top);
  }
  return static_cast<int64_t>(tops.size());
}

}  // namespace

Result<int64_t> capture_inbox_count(const Vault& vault) {
  MOR_ASSIGN(auto rows, with_reader(*vault.shared, read_inbox_rows));
  return count_open_branches(rows);
}

}  // namespace mor
