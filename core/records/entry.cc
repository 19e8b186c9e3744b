/*
 * Reads thoughts from database rows and reduces them to the fields their history keeps. Single and
 * list reads both go through entry_from_row, which takes columns by their position in
 * kEntryColumns. A kind or state outside the word lists fails the row instead of falling back to a
 * default.
 */
#include "core/records/entry.h"

#include "core/base/outside_text.h"
#include "core/base/words.h"
#include "core/records/row_readers.h"

namespace mor {

namespace {
// Order follows EntryKind, as the next list follows EntryState. The snapshot reader in
// checkpoint.cc has its own copies of both; a word added only here would make snapshots that use
// it unreadable.
constexpr std::string_view kKindWords[] = {"thought", "observation", "question", "decision",
                                           "insight", "action",      "fact"};
constexpr std::string_view kStateWords[] = {"open", "resolved", "dropped", "superseded"};
}  // namespace

std::string_view entry_kind_word(EntryKind kind) { return enum_word(kKindWords, kind); }
std::string_view entry_state_word(EntryState state) { return enum_word(kStateWords, state); }
std::optional<EntryKind> entry_kind_from_word(std::string_view w) { return enum_from_word<EntryKind>(kKindWords, w); }
std::optional<EntryState> entry_state_from_word(std::string_view w) { return enum_from_word<EntryState>(kStateWords, w); }

Result<Entry> entry_from_row(const sql::Statement& row) {
  Entry e;
  MOR_ASSIGN(e.id, row.text(0));
  MOR_ASSIGN(e.context_id, row.text(1));
  MOR_ASSIGN(std::string kind, row.text(2));
  auto k = entry_kind_from_word(kind);
  // The 2 is the column the word came from, so it must move with the index read above.
  if (!k) return fail(sql::conversion_error(2, "unknown EntryKind: " + kind));
  e.kind = *k;
  MOR_ASSIGN(e.body, row.text(3));
  MOR_ASSIGN(e.rationale, row.text(4));
  MOR_ASSIGN(std::string state, row.text(5));
  auto s = entry_state_from_word(state);
  if (!s) return fail(sql::conversion_error(5, "unknown EntryState: " + state));
  e.state = *s;
  MOR_ASSIGN(e.resolved_at, row.optional_integer(6));
  MOR_ASSIGN(e.created_at, row.integer(7));
  MOR_ASSIGN(e.updated_at, row.integer(8));
  MOR_ASSIGN(e.rev, row.integer(9));
  MOR_ASSIGN(e.parent_id, row.optional_text(10));
  MOR_ASSIGN(e.in_progress, row.flag(11));
  MOR_ASSIGN(e.considered, row.flag(12));
  MOR_ASSIGN(e.moved_to, row.optional_text(13));
  MOR_ASSIGN(e.moved_at, row.optional_integer(14));
  MOR_ASSIGN(e.origin, actor_from_row(row, 15));
  return e;
}

// Steps before it reads, so the statement must not already stand on a row, or that row is skipped.
// No rows gives an empty list; one bad row fails the whole call and drops the entries gathered so
// far.
Result<std::vector<Entry>> entries_from_rows(sql::Statement& stmt) {
  std::vector<Entry> out;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return out;
    MOR_ASSIGN(Entry e, entry_from_row(stmt));
    out.push_back(std::move(e));
  }
}

Result<Entry> get_entry(sql::Connection& conn, std::string_view id) {
  static const std::string sql =
      "SELECT " + std::string(kEntryColumns) + " FROM entries WHERE id = ?1 AND deleted_at IS NULL";
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return fail(not_found_named("entry", id));
  return entry_from_row(stmt);
}

TextMap entry_revision_fields(const Entry& e) {
  TextMap m{
      {"body", e.body},
      {"kind", std::string(entry_kind_word(e.kind))},
      {"parent_id", e.parent_id.value_or("")},
      {"rationale", e.rationale},
      {"state", std::string(entry_state_word(e.state))},
  };
  // These keys appear only when set, so absence stands for false or not moved. parent_id differs:
  // its key is present even without a parent, holding "".
  if (e.considered) m.emplace("considered", "1");
  if (e.in_progress) m.emplace("in_progress", "1");
  if (e.moved_to) m.emplace("moved_to", *e.moved_to);
  return m;
}

}  // namespace mor
