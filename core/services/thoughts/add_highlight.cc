// Adding a highlight settles how the new span meets the thought's resolved
// highlights first: one colour merges into a single span, other colours give
// way. Unresolved highlights take no part and stay exactly as they are.
#include <algorithm>

#include "core/base/ids.h"
#include "core/base/text.h"
#include "core/records/entry.h"
#include "core/services/thoughts/highlight_steps.h"
#include "core/services/thoughts/thought_operations.h"
#include "core/services/thoughts/utf16_units.h"

namespace mor {

namespace {

std::string colour_refusal() {
  std::string text = "a highlight is one of ";
  for (size_t i = 0; i < std::size(kHighlightColors); ++i) {
    if (i) text += ", ";
    text += kHighlightColors[i];
  }
  return text;
}

Status check_span(std::u16string_view units, int64_t start, int64_t end) {
  const auto n = static_cast<int64_t>(units.size());
  if (start < 0 || start >= end || end > n)
    return fail(CoreError::invalid("that part of the thought does not exist (it may have just been edited)"));
  if ((start > 0 && is_low_surrogate(units[static_cast<size_t>(start)])) ||
      (end < n && is_low_surrogate(units[static_cast<size_t>(end)])))
    return fail(CoreError::invalid("a highlight cannot start or end inside a character"));
  if (trim_white_space(text_of_units(units, start, end)).empty())
    return fail(CoreError::invalid("there is nothing to highlight there"));
  return {};
}

struct Span {
  int64_t start;
  int64_t end;
};

// Widens the span over every same-coloured highlight it touches or overlaps,
// again and again until a pass absorbs nothing; tombstones them in the order absorbed.
Result<Span> merge_same_colour(WriteTx& tx, const std::vector<Highlight>& existing, std::string_view color, Span span) {
  std::vector<bool> absorbed(existing.size(), false);
  std::vector<size_t> order;
  for (bool widened = true; widened;) {
    widened = false;
    for (size_t i = 0; i < existing.size(); ++i) {
      const Highlight& h = existing[i];
      if (absorbed[i] || h.color != color || h.start > span.end || h.end < span.start) continue;
      absorbed[i] = true;
      order.push_back(i);
      span = {std::min(span.start, h.start), std::max(span.end, h.end)};
      widened = true;
    }
  }
  for (size_t i : order) MOR_TRY(delete_highlight(tx, existing[i].id));
  return span;
}

Status insert_right_piece(WriteTx& tx, const Highlight& cut, std::u16string_view units, int64_t from) {
  MOR_ASSIGN(auto stmt, tx.conn.cached(
                            "INSERT INTO highlights(id, entry_id, start_offset, end_offset, quoted_text, color, resolved, "
                            "created_at, updated_at, origin_kind, origin_identity) "
                            "SELECT ?1, entry_id, ?2, ?3, ?4, color, 1, created_at, ?5, origin_kind, origin_identity "
                            "FROM highlights WHERE id = ?6"));
  stmt.bind(1, new_uuid_v7()).bind(2, from).bind(3, cut.end).bind(4, text_of_units(units, from, cut.end));
  stmt.bind(5, tx.now).bind(6, cut.id);
  return stmt.run();
}

// Highlights of other colours give way to the span: removed when inside it,
// cut back when they stick out on one side, split when on both.
Status cut_other_colours(WriteTx& tx, const std::vector<Highlight>& existing, std::string_view color,
                         std::u16string_view units, Span span) {
  for (const Highlight& h : existing) {
    if (h.color == color || h.start >= span.end || h.end <= span.start) continue;
    const bool left_out = h.start < span.start, right_out = h.end > span.end;
    if (!left_out && !right_out) {
      MOR_TRY(delete_highlight(tx, h.id));
    } else if (!left_out) {
      MOR_TRY(set_highlight_span(tx, h.id, units, span.end, h.end));
    } else {
      MOR_TRY(set_highlight_span(tx, h.id, units, h.start, span.start));
      if (right_out) MOR_TRY(insert_right_piece(tx, h, units, span.end));
    }
  }
  return {};
}

Status insert_highlight(WriteTx& tx, std::string_view entry_id, std::u16string_view units, std::string_view color,
                        Span span) {
  MOR_ASSIGN(auto stmt, tx.conn.cached(
                            "INSERT INTO highlights(id, entry_id, start_offset, end_offset, quoted_text, color, resolved, "
                            "created_at, updated_at, origin_kind, origin_identity) "
                            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, ?7, ?7, ?8, ?9)"));
  stmt.bind(1, new_uuid_v7()).bind(2, entry_id).bind(3, span.start).bind(4, span.end);
  stmt.bind(5, text_of_units(units, span.start, span.end)).bind(6, color).bind(7, tx.now);
  stmt.bind(8, actor_kind_word(tx.actor.kind)).bind(9, tx.actor.identity);
  return stmt.run();
}

}  // namespace

Result<std::vector<Highlight>> add_highlight(const Vault& vault, std::string_view entry_id, int64_t start,
                                             int64_t end, std::string_view color) {
  if (!is_highlight_color(color)) return fail(CoreError::invalid(colour_refusal()));
  return write_tx(vault, [&](WriteTx& tx) -> Result<std::vector<Highlight>> {
    // Offsets are tested against the text as stored now, inside the write.
    MOR_ASSIGN(Entry entry, get_entry(tx.conn, entry_id));
    const std::u16string units = utf16_units(entry.body);
    MOR_TRY(check_span(units, start, end));

    MOR_ASSIGN(std::vector<Highlight> live, load_entry_highlights(tx.conn, entry.id));
    std::erase_if(live, [](const Highlight& h) { return !h.resolved; });
    MOR_ASSIGN(Span span, merge_same_colour(tx, live, color, Span{start, end}));
    MOR_TRY(cut_other_colours(tx, live, color, units, span));
    MOR_TRY(insert_highlight(tx, entry.id, units, color, span));
    MOR_TRY(record_entry_touched(tx, entry.id));
    return load_entry_highlights(tx.conn, entry.id);
  });
}

}  // namespace mor
