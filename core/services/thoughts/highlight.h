// A highlight: a coloured span [start, end) of a thought's stored Markdown,
// in UTF-16 code units. Highlights have no change-log entity of their own;
// every change of them is recorded as a "put" of the thought at its rev.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/sql/connection.h"

namespace mor {

inline constexpr std::string_view kHighlightColors[] = {"yellow", "green", "blue", "pink", "violet"};

bool is_highlight_color(std::string_view color);

struct Highlight {
  std::string id;
  std::string entry_id;
  int64_t start = 0;
  int64_t end = 0;
  std::string quoted_text;  // the span's text when a highlight operation last placed it
  std::string color;
  bool resolved = true;     // false once an edit left the span without its text
  int64_t created_at = 0;
};

using HighlightsByEntry = std::map<std::string, std::vector<Highlight>>;

// The live highlights of the given thoughts in one query: each thought's
// resolved ones first, then by start, creation and id. A thought without any
// has no key; an empty list of ids asks nothing of the database.
Result<HighlightsByEntry> load_highlights(sql::Connection& conn, std::span<const std::string> entry_ids);

// The live highlights of one thought, in the same order.
Result<std::vector<Highlight>> load_entry_highlights(sql::Connection& conn, std::string_view entry_id);

}  // namespace mor
