/*
 * Finds the numbers in a text and reports those that the cited sources do not contain.
 * check_figures decodes the text line by line, and figures_of_line adds what it accepts to one
 * shared list, which keeps figures distinct across lines. unsupported_figures_finding then looks
 * for each one in the sources exactly as it is spelled, so 1,000 in a section is not matched by
 * 1000 in a note.
 */
#include "core/services/proposals/figures.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "core/base/text.h"

namespace mor {

namespace {

constexpr size_t kMaxReportedFigures = 8;

bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool is_separator(char32_t c) { return c == U'.' || c == U',' || c == U':' || c == U'/' || c == U'-'; }
bool in_run(char32_t c) { return is_ascii_digit(c) || is_separator(c) || c == U'%'; }

// A letter or any numeric character just before a run glues the digits to a word (A4, H2O).
bool glues_to_word(char32_t c) {
  auto u = static_cast<UChar32>(c);
  if (u_isUAlphabetic(u)) return true;
  auto type = u_charType(u);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

void figures_of_line(const std::vector<char32_t>& line, std::vector<std::string>& figures) {
  size_t i = 0;
  while (i < line.size()) {
    if (!is_ascii_digit(line[i])) {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < line.size() && in_run(line[i])) ++i;
    size_t end = i;  // the search goes on after the whole run
    while (end > start && is_separator(line[end - 1])) --end;

    size_t digits = 0;
    bool marked = false;
    for (size_t k = start; k < end; ++k) {
      if (is_ascii_digit(line[k])) ++digits;
      else if (line[k] != U'-') marked = true;
    }
    // One digit is enough only with a mark other than a hyphen: 5% and 3.5 pass, a bare 7 does
    // not. Trailing separators are already cut, so the 3 that ends a sentence stays unmarked.
    if (digits < 2 && !(digits == 1 && marked)) continue;
    if (start > 0 && glues_to_word(line[start - 1])) continue;
    bool line_start = std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(start), is_white_space);
    // The separators cut above tell a list number from a figure: in "12. Timber" the run shrinks
    // to 12 with a dot after it and is skipped, while in "12.5 m" the dot stays inside the run.
    if (line_start && end < line.size() && (line[end] == U'.' || line[end] == U')')) continue;

    std::string figure;
    for (size_t k = start; k < end; ++k) figure += utf8_encode(line[k]);
    if (std::find(figures.begin(), figures.end(), figure) == figures.end()) figures.push_back(std::move(figure));
  }
}

}  // namespace

std::vector<std::string> check_figures(std::string_view text) {
  std::vector<std::string> figures;
  size_t start = 0;
  // A start equal to the size is a valid empty last line; the next start is then past the size and
  // ends the loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    figures_of_line(utf8_decode(text.substr(start, end - start)), figures);
    start = end + 1;
  }
  return figures;
}

std::optional<Finding> unsupported_figures_finding(std::string_view section_text, std::string_view sources_text) {
  std::string missing;
  size_t kept = 0;
  for (const std::string& figure : check_figures(section_text)) {
    if (sources_text.find(figure) != std::string_view::npos) continue;
    if (kept == kMaxReportedFigures) break;
    if (kept++ > 0) missing += ", ";
    missing += figure;
  }
  if (kept == 0) return std::nullopt;
  return finding_owned("unsupported_figures", "Check these figures; they are not in the cited notes: " + missing);
}

}  // namespace mor
