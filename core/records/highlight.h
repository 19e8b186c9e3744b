// A highlight: a coloured span [start, end) of a thought's stored Markdown,
// in UTF-16 code units. Highlights have no change-log entity of their own;
// every change of them is recorded as a "put" of the thought at its rev.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mor {

inline constexpr std::string_view kHighlightColors[] = {"yellow", "green", "blue", "pink", "violet"};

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

}  // namespace mor
