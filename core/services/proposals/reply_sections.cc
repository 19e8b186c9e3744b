/*
 * Splits a model's reply into titled sections in one pass over its lines, then tidies them. Lines
 * are held as views into the reply and copied when a section's text is joined, so the reply must
 * outlive the call but not the result. split_reply deals with fences before it looks for headings;
 * note tags and missing titles are settled afterwards in titled.
 */
#include "core/services/proposals/reply_sections.h"

#include "core/base/text.h"

namespace mor {

namespace {

constexpr std::string_view kOverview = "Overview";

struct OpenSection {
  std::string heading;
  std::vector<std::string_view> lines;
};

// The three characters that open a fence on this line, if it opens one.
std::optional<std::string_view> fence_marker(std::string_view line) {
  std::string_view text = trim_white_space_start(line);
  // Only the three characters are returned, so a line such as "```cpp" can be closed by a plain
  // "```".
  if (text.starts_with("```")) return text.substr(0, 3);
  if (text.starts_with("~~~")) return text.substr(0, 3);
  return std::nullopt;
}

bool is_blank(std::string_view line) { return trim_white_space(line).empty(); }

// Blank lines between text stay, and a list of nothing but blank lines gives an empty string.
std::string join_body_lines(const std::vector<std::string_view>& lines) {
  size_t first = 0;
  size_t last = lines.size();
  while (first < last && is_blank(lines[first])) ++first;
  while (last > first && is_blank(lines[last - 1])) --last;
  std::string text;
  for (size_t i = first; i < last; ++i) {
    if (i > first) text += '\n';
    text += lines[i];
  }
  return text;
}

bool is_note_tag(std::string_view text) {
  // The size test turns away a bare "n", which the digit loop would accept.
  if (text.size() < 2 || text[0] != 'n') return false;
  for (char c : text.substr(1))
    if (c < '0' || c > '9') return false;
  return true;
}

// Title and note tag of the k-th level-2 section.
ReplySection titled(const std::string& heading, size_t k, std::string text) {
  const std::string numbered = "Section " + std::to_string(k);
  ReplySection section{heading, std::nullopt, std::move(text)};
  if (heading.empty()) {
    section.title = numbered;
    return section;
  }
  // The last brace counts: "Plan {a} {n4}" gives the title "Plan {a}" and the tag n4.
  size_t open = heading.rfind('{');
  if (heading.back() != '}' || open == std::string::npos) return section;
  std::string tag = heading.substr(open + 1, heading.size() - open - 2);
  // Lower-casing comes before the check, which accepts only a small n.
  for (char& c : tag)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (!is_note_tag(tag)) return section;
  section.note_tag = std::move(tag);
  section.title = std::string(trim_white_space(std::string_view(heading).substr(0, open)));
  if (section.title.empty()) section.title = numbered;
  return section;
}

}  // namespace

std::optional<std::string> heading_text(std::string_view line, int level) {
  auto n = static_cast<size_t>(level);
  // Requiring a space right after the signs keeps "### Sub" from being read as level 2. The length
  // is tested first so that line[n] exists.
  if (line.size() <= n || line[n] != ' ') return std::nullopt;
  for (size_t i = 0; i < n; ++i)
    if (line[i] != '#') return std::nullopt;
  std::string_view rest = trim_white_space(line.substr(n + 1));
  while (!rest.empty() && rest.back() == '#') rest.remove_suffix(1);
  return std::string(trim_white_space(rest));
}

SplitReply split_reply(std::string_view reply, bool updates_notebook) {
  SplitReply split;
  bool titled_already = false;
  std::optional<std::string_view> fence;
  std::vector<std::string_view> preamble;
  std::vector<OpenSection> sections;

  size_t start = 0;
  // With <= the empty line after a final line feed is read too; after the last line, start is past
  // the size and the loop ends.
  while (start <= reply.size()) {
    size_t end = reply.find('\n', start);
    bool last = end == std::string_view::npos;
    if (last) end = reply.size();
    std::string_view line = reply.substr(start, end - start);
    if (!last && line.ends_with('\r')) line.remove_suffix(1);
    start = end + 1;

    // Chosen again for every line, because adding a section can move the vector's elements and
    // leave an older reference dangling.
    std::vector<std::string_view>& content = sections.empty() ? preamble : sections.back().lines;
    if (fence) {
      if (trim_white_space_start(line).starts_with(*fence)) fence.reset();
      content.push_back(line);
      continue;
    }
    fence = fence_marker(line);
    if (fence) {
      content.push_back(line);
      continue;
    }
    if (auto heading = heading_text(line, 2)) {
      sections.push_back(OpenSection{std::move(*heading), {}});
      continue;
    }
    // A later "# " line fails this test and falls through to become ordinary text.
    if (!titled_already && sections.empty()) {
      if (auto title = heading_text(line, 1)) {
        split.title = std::move(*title);
        titled_already = true;
        continue;
      }
    }
    content.push_back(line);
  }

  if (std::string text = join_body_lines(preamble); !text.empty())
    split.sections.push_back(ReplySection{std::string(kOverview), std::nullopt, std::move(text)});
  // Numbers count the level-2 sections from 1, tagged or not; the preamble's section is not
  // counted.
  for (size_t k = 0; k < sections.size(); ++k)
    split.sections.push_back(titled(sections[k].heading, k + 1, join_body_lines(sections[k].lines)));

  // When the reply does hold that heading, the preamble's section stays as well, so two sections
  // titled "Overview" can result.
  if (updates_notebook && reply.find("## Overview") == std::string_view::npos)
    std::erase_if(split.sections, [](const ReplySection& s) { return s.title == kOverview && !s.note_tag; });
  return split;
}

}  // namespace mor
