/*
 * Picks a notebook title out of Markdown text, line by line. A line is trimmed, skipped if it
 * opens or closes a code fence, stripped of leading marks until nothing more comes off, then
 * cleared of emphasis and code marks. The first result with a letter or digit wins, and is
 * shortened if too long.
 */
#include "core/records/notebook_title.h"

#include "core/base/text.h"

namespace mor {

namespace {

constexpr size_t kMaxTitleChars = 80;

// The mark must not be empty, since find would then match at 0 forever. An odd character stays
// behind: "***" without "**" leaves "*".
void remove_all(std::string& s, std::string_view mark) {
  for (size_t pos; (pos = s.find(mark)) != std::string::npos;) s.erase(pos, mark.size());
}

// One round of taking heading, quote, list and checkbox marks off the start.
std::string_view strip_leading_marks(std::string_view s) {
  while (!s.empty() && (s.front() == '#' || s.front() == '>')) s.remove_prefix(1);
  s = trim_white_space_start(s);
  // One pass tries the prefixes in this order, so "- [ ] x" loses both marks at once, while "[ ] -
  // x" needs another round from the caller.
  for (std::string_view prefix : {"- ", "* ", "+ ", "[ ] ", "[x] ", "[X] "}) {
    if (s.starts_with(prefix)) {
      s.remove_prefix(prefix.size());
      s = trim_white_space_start(s);
    }
  }
  size_t digits = 0;
  while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') ++digits;
  // "12. Step" has two digits and loses four bytes; "1.no space" keeps its number. The length test
  // comes first so that s[digits + 1] stays inside the view.
  if (digits > 0 && digits + 1 < s.size() && (s[digits] == '.' || s[digits] == ')') && s[digits + 1] == ' ') {
    s.remove_prefix(digits + 2);
    s = trim_white_space_start(s);
  }
  return s;
}

}  // namespace

std::string title_from_thought(std::string_view text) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    std::string_view line = trim_white_space(text.substr(start, nl == std::string_view::npos ? nl : nl - start));
    // Moves on before any continue below, so a skipped line cannot be read twice; size + 1 ends
    // the loop after the last line.
    start = nl == std::string_view::npos ? text.size() + 1 : nl + 1;

    if (line.size() >= 3 && (line.starts_with("```") || line.starts_with("~~~"))) continue;
    // Ends because a round either shortens the line or leaves it equal to before.
    for (std::string_view before; before != line;) {
      before = line;
      line = strip_leading_marks(line);
    }
    std::string cleaned(line);
    for (std::string_view mark : {"**", "__", "~~", "`"}) remove_all(cleaned, mark);
    std::string_view title = trim_white_space(cleaned);

    bool has_alnum = false;
    for (char32_t c : utf8_decode(title)) has_alnum |= is_alphanumeric(c);
    if (!has_alnum) continue;
    if (count_scalars(title) <= kMaxTitleChars) return std::string(title);
    return std::string(trim_white_space_end(first_scalars(title, kMaxTitleChars))) + "\u2026";
  }
  return "Untitled notebook";
}

}  // namespace mor
