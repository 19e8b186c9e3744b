/*
 * Turns stored values into the Markdown pieces the export files are built from: times, quotes,
 * link-ready text and list item bodies. The functions share no state and hand back new values.
 * Quotes and list bodies go through escape_block_starts before any quote mark or indent is added,
 * so the escaping sees the line starts of the user's own text.
 */
#include "core/services/export/export_text.h"

#include <fmt/format.h>

#include <chrono>

#include "core/base/text.h"
#include "core/services/export/export_escape.h"

namespace mor::md {

namespace {

std::string_view first_line(std::string_view text) { return text.substr(0, text.find('\n')); }

// The last line without its ending: a final line feed (and a CR before it) belongs to the line before.
std::string_view last_line(std::string_view text) {
  if (!text.empty() && text.back() == '\n') {
    text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  }
  size_t nl = text.rfind('\n');
  return nl == std::string_view::npos ? text : text.substr(nl + 1);
}

}  // namespace

// Rounding down to the day, not toward zero, keeps the minutes non-negative before 1970: -1 ms
// gives 1969-12-31 and minute 1439, shown as 23:59.
std::string time_text(int64_t unix_ms) {
  using namespace std::chrono;
  sys_time<milliseconds> t{milliseconds(unix_ms)};
  auto day = floor<days>(t);
  year_month_day ymd{day};
  auto minutes_of_day = duration_cast<minutes>(t - day).count();
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02} UTC", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), minutes_of_day / 60,
                     minutes_of_day % 60);
}

std::string quoted_text(std::string_view raw) {
  std::string escaped = escape_block_starts(raw, FirstLine::OpensBlock);
  std::string_view text = escaped;
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!out.empty()) out += '\n';
    out.append("> ").append(line);
    if (nl == std::string_view::npos) break;
    // After a final line feed this equals the size and ends the loop, so no empty quote line
    // follows.
    start = nl + 1;
  }
  return out;
}

// Works byte by byte, so `chars` must be ASCII; a multi-byte character there would match single
// bytes of other characters.
std::string spaced_out(std::string_view text, std::string_view chars) {
  std::string out(text);
  for (char& c : out)
    if (chars.find(c) != std::string_view::npos) c = ' ';
  return out;
}

std::string bracket_free(std::string_view text) { return spaced_out(text, "[]"); }

std::string one_line(std::string_view text) { return spaced_out(text, "\n"); }

bool is_code_fence(std::string_view line) {
  size_t spaces = 0;
  while (spaces < line.size() && spaces < 3 && line[spaces] == ' ') ++spaces;
  // A fourth space stays in `rest`, so a line indented by four is no fence.
  std::string_view rest = line.substr(spaces);
  return rest.starts_with("```") || rest.starts_with("~~~");
}

std::string lay_out(std::string_view body, std::string_view prefix, std::string_view suffix, std::string_view indent) {
  std::string text = escape_block_starts(body, prefix.empty() ? FirstLine::OpensBlock : FirstLine::FollowsText);
  // A fence left open would take in the suffix and every nested item after it.
  std::string closer = closing_fence(body);
  // The closer needs a line of its own, so a line feed is added unless the text already ends in
  // one.
  if (!closer.empty()) text += (text.empty() || text.back() == '\n' ? "" : "\n") + closer;
  std::string out;
  // With an empty prefix the result then begins with a line feed, which write_item checks to write
  // "-" without a space.
  std::string_view first = first_line(text);
  // An indented fence right after the marker would move the item's content column.
  if (is_code_fence(first) && (!prefix.empty() || first.starts_with(' ')))
    out.append(trim_white_space_end(prefix)).append("\n").append(indent);
  else
    out.append(prefix);
  for (char c : text) {
    out += c;
    if (c == '\n') out.append(indent);
  }
  // Words after a closing fence would keep it from closing the block.
  if (is_code_fence(last_line(text)) && !trim_white_space(suffix).empty())
    out.append("\n").append(indent).append(trim_white_space_start(suffix));
  else
    out.append(suffix);
  return out;
}

}  // namespace mor::md
