/*
 * Finds the one stretch in which two texts differ by trimming their common start and end, then
 * re-places each live highlight by position if it can and by searching for its text if it cannot.
 * Offsets count UTF-16 units, so both bodies are converted before anything is compared.
 */
#include "core/services/thoughts/reanchor_highlights.h"

#include <algorithm>
#include <optional>

#include "core/services/thoughts/highlight.h"
#include "core/services/thoughts/utf16_units.h"

namespace mor {

namespace {

struct Placement {
  int64_t start;
  int64_t end;
  bool resolved;
};

// Where the quoted text lies in the new text, when it lies there exactly once
// (overlapping occurrences count).
std::optional<int64_t> only_occurrence(std::u16string_view text, std::u16string_view quoted) {
  if (quoted.empty() || quoted.size() > text.size()) return std::nullopt;
  std::optional<int64_t> found;
  // Stepping by one, not by the length of the quote, is what makes overlaps count: "aa" in "aaa"
  // is found at 0 and at 1, so it has no single place.
  for (size_t at = text.find(quoted); at != std::u16string_view::npos; at = text.find(quoted, at + 1)) {
    if (found) return std::nullopt;
    found = static_cast<int64_t>(at);
  }
  return found;
}

}  // namespace

Status reanchor_highlights(WriteTx& tx, std::string_view entry_id, std::string_view old_body,
                           std::string_view new_body) {
  MOR_ASSIGN(std::vector<Highlight> live, load_entry_highlights(tx.conn, entry_id));
  if (live.empty()) return {};

  const std::u16string old_units = utf16_units(old_body), new_units = utf16_units(new_body);
  const auto v = static_cast<int64_t>(old_units.size()), n = static_cast<int64_t>(new_units.size());
  // The edit replaced old[p, v - s) by new[p, n - s).
  int64_t p = 0;
  while (p < std::min(v, n) && old_units[p] == new_units[p]) ++p;
  // The common end may use only what the common start left over, or a repeated letter would be
  // counted twice. From "aa" to "aaa", p is 2 and s stays 0, so the edit is an insertion at 2.
  int64_t s = 0;
  while (s < std::min(v, n) - p && old_units[v - 1 - s] == new_units[n - 1 - s]) ++s;

  for (const Highlight& h : live) {
    // The fallback when no branch below finds a place: old offsets, unresolved.
    Placement placed{h.start, h.end, false};
    // An end equal to p still counts as before the edit. Going from "alpha beta" to "alpha beta
    // beta", p is 10 and [6, 10) stays, though a search would find two matches.
    if (h.resolved && h.end <= v && h.end <= p) {
      placed.resolved = true;
    } else if (h.resolved && h.end <= v && h.start >= v - s) {
      // From "alpha beta" to "x alpha beta", v is 10, n is 12 and s is 10, so [6, 10) becomes [8,
      // 12).
      placed = {h.start + (n - v), h.end + (n - v), true};
    } else {
      const std::u16string quoted = utf16_units(h.quoted_text);
      if (auto at = only_occurrence(new_units, quoted))
        placed = {*at, *at + static_cast<int64_t>(quoted.size()), true};
    }
    // An unchanged placement is not written, so its rev and updated_at stay.
    if (placed.start == h.start && placed.end == h.end && placed.resolved == h.resolved) continue;
    MOR_ASSIGN(auto stmt, tx.conn.cached("UPDATE highlights SET start_offset = ?2, end_offset = ?3, resolved = ?4, "
                                         "updated_at = ?5, rev = rev + 1 WHERE id = ?1"));
    stmt.bind(1, h.id).bind(2, placed.start).bind(3, placed.end).bind(4, placed.resolved ? 1 : 0).bind(5, tx.now);
    MOR_TRY(stmt.run());
  }
  return {};
}

}  // namespace mor
