/*
 * Ranks the full-text matches of a search while reading notes and snippets only for the rows it
 * needs. One statement gives every match's weight and rowid, which go into a heap; matches are
 * drawn lightest first, resolved to a live note and offered to the caller's callback until a bound
 * is reached. A last statement cuts snippets for the rows taken. The rowids of the first statement
 * are used by the later ones, so all of them run in one transaction.
 */
#include "core/services/knowledge_search/ranked_note_rows.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

#include "core/services/knowledge_search/knowledge_statements.h"

namespace mor {

namespace {

struct Weighted {
  double weight;
  int64_t rowid;
};

// The heap's order, so that its top is the lightest: BM25 order, equal weights by rowid.
bool heavier(const Weighted& a, const Weighted& b) {
  // Standard heaps keep the last element of their order on top, so putting the heavier first
  // leaves the lightest there: of -5.2 and -1.3, -5.2 is drawn first.
  return a.weight != b.weight ? a.weight > b.weight : a.rowid > b.rowid;
}

// Every match's weight, as a heap whose top is the lightest: a ranked list
// mostly takes a few dozen rows of thousands, so they are drawn one by one.
Result<std::vector<Weighted>> weighted_matches(sql::Connection& conn, const std::string& match_text) {
  MOR_ASSIGN(auto stmt, conn.cached(kNoteWeightsSql));
  stmt.bind(1, match_text);
  std::vector<Weighted> out;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    MOR_ASSIGN(int64_t rowid, stmt.integer(0));
    MOR_ASSIGN(double weight, stmt.real(1));
    out.push_back({weight, rowid});
  }
  std::ranges::make_heap(out, heavier);
  return out;
}

struct NoteOfRow {
  std::string note_id;
  std::string notebook_id;
};

// The live note of a notebook in Knowledge behind a full-text row, if any.
Result<std::optional<NoteOfRow>> note_of_row(sql::Connection& conn, int64_t rowid) {
  MOR_ASSIGN(auto stmt, conn.cached(kNoteOfRowSql));
  stmt.bind(1, rowid);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return std::nullopt;
  NoteOfRow note;
  MOR_ASSIGN(note.note_id, stmt.text(0));
  MOR_ASSIGN(note.notebook_id, stmt.text(1));
  return note;
}

Result<std::unordered_map<int64_t, std::string>> snippets_of(sql::Connection& conn, const std::string& match_text,
                                                             const std::vector<int64_t>& rowids) {
  // The rowids go in as one array text, such as [3,17,42], so the cached statement is the same for
  // any number of them.
  std::string ids = "[";
  for (int64_t rowid : rowids) {
    if (ids.size() > 1) ids += ',';
    ids += std::to_string(rowid);
  }
  ids += ']';
  MOR_ASSIGN(auto stmt, conn.cached(kNoteSnippetsSql));
  // minmax needs at least one element; the caller returns before this call when nothing was taken.
  const auto [least, greatest] = std::ranges::minmax(rowids);
  stmt.bind(1, match_text).bind(2, ids).bind(3, least).bind(4, greatest);
  std::unordered_map<int64_t, std::string> out;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return out;
    MOR_ASSIGN(int64_t rowid, stmt.integer(0));
    MOR_ASSIGN(out[rowid], stmt.text(1));
  }
}

Result<std::vector<RankedNoteRow>> ranked_rows_in_tx(sql::Connection& conn, const std::string& match_text,
                                                     int64_t most_read, size_t most_taken, const TakeNoteRow& take) {
  MOR_ASSIGN(std::vector<Weighted> matches, weighted_matches(conn, match_text));
  std::vector<RankedNoteRow> taken;
  std::vector<int64_t> rowids;
  int64_t read = 0;
  while (!matches.empty() && read < most_read && taken.size() < most_taken) {
    // pop_heap only moves the lightest match to the end, so it has to be read and removed there
    // before the next draw.
    std::ranges::pop_heap(matches, heavier);
    const Weighted match = matches.back();
    matches.pop_back();
    MOR_ASSIGN(std::optional<NoteOfRow> note, note_of_row(conn, match.rowid));
    // A match without a live note in Knowledge does not count as read: most_read bounds the notes
    // offered to the callback, refused ones included.
    if (!note) continue;
    ++read;
    if (!take(note->note_id, note->notebook_id)) continue;
    taken.push_back({std::move(note->note_id), std::move(note->notebook_id), {}});
    // Kept parallel to taken, so rowids[i] finds the snippet of taken[i] in whatever order the
    // snippets arrive.
    rowids.push_back(match.rowid);
  }
  if (taken.empty()) return taken;
  MOR_ASSIGN(auto snippets, snippets_of(conn, match_text, rowids));
  for (size_t i = 0; i < taken.size(); ++i) {
    auto it = snippets.find(rowids[i]);
    // One snapshot gives every row it matched a snippet.
    if (it == snippets.end()) return fail(CoreError::db(SQLITE_DONE, "no snippet for note " + taken[i].note_id));
    taken[i].snippet = std::move(it->second);
  }
  return taken;
}

}  // namespace

Result<std::vector<RankedNoteRow>> ranked_note_rows(sql::Connection& conn, const std::string& match_text,
                                                    int64_t most_read, size_t most_taken, const TakeNoteRow& take) {
  // SQLite does not nest BEGIN, and the caller's transaction already gives one snapshot; ending it
  // stays with the caller.
  if (conn.in_transaction()) return ranked_rows_in_tx(conn, match_text, most_read, most_taken, take);
  MOR_ASSIGN(auto tx, sql::Transaction::begin(conn));
  MOR_ASSIGN(auto rows, ranked_rows_in_tx(conn, match_text, most_read, most_taken, take));
  MOR_TRY(tx.commit());
  return rows;
}

}  // namespace mor
