// The word half of Knowledge search. With two or more terms, a note must match
// enough of them, or one rare term, to be ranked at all; then the notes and
// the notebook titles are ranked by weighted BM25 over all terms at once.
#include <unordered_map>
#include <set>

#include "core/services/knowledge_search/knowledge_parts.h"
#include "core/services/knowledge_search/knowledge_statements.h"
#include "core/services/knowledge_search/ranked_note_rows.h"
#include "core/services/knowledge_search/visibility_memo.h"
#include "core/services/search/search_terms.h"

namespace mor {

namespace {

// A term is rare when it matches at least one but at most a twentieth of 20 or more notes.
constexpr int64_t kRareShare = 20;

// Two terms need one match, three to five need two, and six or more need three. The one caller
// that uses this passes at least two terms; a single term would fall into the middle case and ask
// for two matches.
size_t required_matches(size_t terms) { return terms == 2 ? 1 : terms <= 5 ? 2 : 3; }

// Steps through the section rows and asks the memo about each one, so hidden notes never enter the
// total. The memo belongs to the caller, which lets keyword_candidate_notes go on using the same
// one for its term rows.
Result<int64_t> count_visible(sql::Connection& conn, VisibilityMemo& visible) {
  MOR_ASSIGN(auto stmt, conn.cached(kVisibleNotesSql));
  int64_t total = 0;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return total;
    MOR_ASSIGN(std::string note_id, stmt.text(0));
    MOR_ASSIGN(std::string notebook_id, stmt.text(1));
    if (visible.note(notebook_id, note_id)) ++total;
  }
}

// The notes that match enough terms, or a rare one.
Result<std::set<std::string>> keyword_candidate_notes(sql::Connection& conn, const std::vector<std::string>& terms,
                                                      const NoteVisible& note_visible) {
  VisibilityMemo visible(note_visible);
  MOR_ASSIGN(int64_t total, count_visible(conn, visible));
  struct Matches {
    size_t terms = 0;
    bool rare = false;
  };
  std::unordered_map<std::string, Matches> matches;
  for (const std::string& term : terms) {
    MOR_ASSIGN(auto stmt, conn.cached(kTermNotesSql));
    stmt.bind(1, quote_fts_term(term));
    // Rarity depends on how many visible notes the term matches, known only after the last row, so
    // the ids wait here before they are tallied.
    std::vector<std::string> kept;
    for (;;) {
      MOR_ASSIGN(bool row, stmt.step());
      if (!row) break;
      MOR_ASSIGN(std::string note_id, stmt.text(0));
      MOR_ASSIGN(std::string notebook_id, stmt.text(1));
      if (visible.note(notebook_id, note_id)) kept.push_back(std::move(note_id));
    }
    const auto m = static_cast<int64_t>(kept.size());
    // Integer division rounds down: with 45 visible notes, 45 / 20 is 2, so a term found in one or
    // two of them is rare. Below 20 notes no term is.
    const bool rare = total >= kRareShare && m >= 1 && m <= total / kRareShare;
    for (std::string& note_id : kept) {
      Matches& match = matches[std::move(note_id)];
      ++match.terms;
      // Once one rare term has matched, later common terms leave the flag set.
      match.rare |= rare;
    }
  }
  // With four terms the bar is two: a note matching one common term drops out, while a note
  // matching one rare term stays.
  const size_t required = required_matches(terms.size());
  std::set<std::string> candidates;
  for (auto& [note_id, match] : matches) {
    if (match.terms >= required || match.rare) candidates.insert(note_id);
  }
  return candidates;
}

Status fuse_note_rows(sql::Connection& conn, const std::string& match_text,
                      const std::optional<std::set<std::string>>& candidates,
                      const NoteVisible& note_visible, FusionTable& table) {
  auto take = [&](const std::string& note_id, const std::string& notebook_id) {
    // No set at all lets every note through to the visibility check, whereas an empty set rejects
    // them all.
    if (candidates && !candidates->contains(note_id)) return false;
    return note_visible(notebook_id, note_id);
  };
  MOR_ASSIGN(auto rows, ranked_note_rows(conn, match_text, kNoteRowsRead, kRankedListLength, take));
  int64_t rank = 0;
  for (RankedNoteRow& row : rows) {
    table.fuse_rank({.notebook_id = std::move(row.notebook_id),
                     .note_id = std::move(row.note_id),
                     .rank = ++rank,
                     .excerpt = std::move(row.snippet)});
  }
  return {};
}

Status fuse_title_rows(sql::Connection& conn, const std::string& match_text, const NoteVisible& note_visible,
                       FusionTable& table) {
  MOR_ASSIGN(auto stmt, conn.cached(kTitleRowsSql));
  stmt.bind(1, match_text).bind(2, kTitleRowsRead);
  int64_t accepted = 0;
  // Only accepted titles count towards the list length and take a rank, so when the first row is
  // hidden the second gets rank 1. The loop also ends when the statement's own row limit runs out.
  while (accepted < static_cast<int64_t>(kRankedListLength)) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    MOR_ASSIGN(std::string notebook_id, stmt.text(0));
    MOR_ASSIGN(std::string snippet, stmt.text(1));
    // No note id is passed, because the question is about the notebook itself.
    if (!note_visible(notebook_id, std::nullopt)) continue;
    table.fuse_rank({.notebook_id = std::move(notebook_id), .rank = ++accepted, .excerpt = std::move(snippet)});
  }
  return {};
}

}  // namespace

Result<int64_t> count_visible_notes(sql::Connection& conn, const NoteVisible& note_visible) {
  VisibilityMemo visible(note_visible);
  return count_visible(conn, visible);
}

Status fuse_keyword_part(sql::Connection& conn, const std::vector<std::string>& terms,
                         const NoteVisible& note_visible, FusionTable& table) {
  if (terms.empty()) return {};
  // Stays unset for a single term, so its matches are not narrowed beforehand.
  std::optional<std::set<std::string>> candidates;
  if (terms.size() >= 2) {
    MOR_ASSIGN(candidates, keyword_candidate_notes(conn, terms, note_visible));
  }
  const std::string match_text = knowledge_match_text(terms);
  // The candidates narrow the notes only; titles are ranked on the match text without the
  // required-match rule.
  MOR_TRY(fuse_note_rows(conn, match_text, candidates, note_visible, table));
  return fuse_title_rows(conn, match_text, note_visible, table);
}

}  // namespace mor
