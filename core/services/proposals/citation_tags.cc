/*
 * Finds citation groups in a text and builds the edits on them: stripping them, rewriting them and
 * renumbering their tags. The parser goes through the text once from left to right and returns
 * groups as offsets that rise and never overlap. The two editing loops depend on that order, since
 * they copy the text between one group's end and the next one's start. Rewriting through a map is
 * the general rewrite with a lookup as its callback, so both write groups in the same form.
 */
#include "core/services/proposals/citation_tags.h"

#include <algorithm>
#include <optional>

#include "core/base/text.h"

namespace mor {

namespace {

constexpr size_t kNone = std::string_view::npos;

// Finds one byte at or after positions that never move backwards. What a
// search has looked at is remembered, so no byte is looked at twice.
class ForwardFinder {
 public:
  ForwardFinder(std::string_view text, char wanted) : text_(text), wanted_(wanted) {}

  // The first offset in [from, limit) holding the byte, or kNone.
  size_t find(size_t from, size_t limit) {
    // An earlier hit at or after `from` is still the first one, because searches only move
    // forward. When it lies at or beyond this limit it is kept for a later call.
    if (found_ != kNone && found_ >= from) return found_ < limit ? found_ : kNone;
    size_t start = std::max(from, clear_until_);
    if (start >= limit) return kNone;
    size_t hit = text_.substr(0, limit).find(wanted_, start);
    if (hit == kNone) {
      // A miss is remembered as well, so the next search starts at this limit instead of reading
      // the same bytes again.
      clear_until_ = limit;
      return kNone;
    }
    found_ = hit;
    clear_until_ = hit + 1;
    return hit;
  }

 private:
  std::string_view text_;
  char wanted_;
  size_t found_ = kNone;     // the last byte found
  size_t clear_until_ = 0;   // what lies before it, back to the last `from`, holds the byte only at found_
};

bool is_tag_letter(char c) { return c == 'c' || c == 'n' || c == 'r' || c == 't'; }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_piece_separator(char c) { return c == ',' || c == ' ' || c == ';'; }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The tags of a group's content, or none when it is no group.
std::optional<std::vector<std::string>> group_tags(std::string_view content) {
  std::vector<std::string> tags;
  size_t at = 0;
  // The end itself is allowed as a start, which gives one last empty piece; `at` then passes the
  // size and the loop stops.
  while (at <= content.size()) {
    size_t end = at;
    while (end < content.size() && !is_piece_separator(content[end])) ++end;
    std::string_view piece = trim_white_space(content.substr(at, end - at));
    at = end + 1;
    if (piece.empty()) continue;
    // One bad piece rejects the whole group: [t1 and t2] is plain text because of "and", and a
    // lone "t" fails for want of a digit.
    if (piece.size() < 2 || !is_tag_letter(ascii_lower(piece[0])) ||
        !std::all_of(piece.begin() + 1, piece.end(), is_ascii_digit))
      return std::nullopt;
    std::string tag(piece);
    tag[0] = ascii_lower(tag[0]);
    tags.push_back(std::move(tag));
  }
  if (tags.empty()) return std::nullopt;
  return tags;
}

void drop_trailing(std::string& out, bool tabs_too) {
  while (!out.empty() && (out.back() == ' ' || (tabs_too && out.back() == '\t'))) out.pop_back();
}

void append_group(std::string& out, const std::vector<std::string>& tags) {
  out += '[';
  for (size_t i = 0; i < tags.size(); ++i) {
    if (i > 0) out += ", ";
    out += tags[i];
  }
  out += ']';
}

}  // namespace

std::vector<CitationGroup> parse_citation_tags(std::string_view text) {
  std::vector<CitationGroup> groups;
  ForwardFinder closes(text, ']');
  ForwardFinder line_feeds(text, '\n');
  size_t at = text.find('[');
  while (at != kNone) {
    size_t content = at + 1;
    // A content holding a `[` is never a group, so the closing bracket is
    // looked for only up to the next one: the contents read never overlap.
    size_t next_open = content < text.size() && text[content] == '[' ? content : text.find('[', content);
    // The limit is exclusive, so the added one lets a `]` stand right after exactly 400 bytes of
    // content. With no further `[`, next_open is the largest size_t and does not affect the
    // minimum.
    size_t limit = std::min({text.size(), content + kMaxCitationGroupContent + 1, next_open});
    size_t close = closes.find(content, limit);
    if (close != kNone && line_feeds.find(content, close) == kNone &&
        (close + 1 >= text.size() || text[close + 1] != '(')) {
      if (auto tags = group_tags(text.substr(content, close - content)))
        groups.push_back(CitationGroup{std::move(*tags), at, close + 1});
    }
    // A group just found ends before the next `[`, so going there skips it whole.
    at = next_open;
  }
  return groups;
}

StrippedText strip_citations(std::string_view text) {
  StrippedText stripped;
  size_t copied = 0;
  for (const CitationGroup& group : parse_citation_tags(text)) {
    stripped.text.append(text.substr(copied, group.start - copied));
    // In "a [t1] [t2]." the space between the groups goes as well, which leaves "a.".
    drop_trailing(stripped.text, true);
    copied = group.end;
    for (const std::string& tag : group.tags)
      if (std::find(stripped.tags.begin(), stripped.tags.end(), tag) == stripped.tags.end())
        stripped.tags.push_back(tag);
  }
  stripped.text.append(text.substr(copied));
  return stripped;
}

std::string rewrite_citation_groups(std::string_view text,
                                    const std::function<std::vector<std::string>(const CitationGroup&)>& keep) {
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;
  for (const CitationGroup& group : parse_citation_tags(text)) {
    out.append(text.substr(copied, group.start - copied));
    copied = group.end;
    // The callback runs once for each group, from left to right; add_chunk_coverage needs this to
    // list its cited tags in order of appearance.
    std::vector<std::string> kept = keep(group);
    // Trimming stops at a group already written, so "x [c1] [t5]." without t5 becomes "x [c1].".
    // Tabs stay here, unlike in strip_citations.
    if (kept.empty()) drop_trailing(out, false);
    else append_group(out, kept);
  }
  out.append(text.substr(copied));
  return out;
}

RewrittenText rewrite_citation_tags(std::string_view text, const TagMap& map) {
  RewrittenText rewritten;
  rewritten.text = rewrite_citation_groups(text, [&](const CitationGroup& group) {
    std::vector<std::string> values;
    for (const std::string& tag : group.tags) {
      auto found = map.find(tag);
      if (found == map.end()) {
        // Each occurrence counts: an unknown tag written twice in a group adds two.
        ++rewritten.dropped;
        continue;
      }
      if (std::find(values.begin(), values.end(), found->second) == values.end()) values.push_back(found->second);
    }
    return values;
  });
  return rewritten;
}

TagMap number_tags_by_letter(const std::vector<std::string>& tags) {
  TagMap numbered;
  std::map<char, int64_t> per_letter;
  for (const std::string& tag : tags) {
    // A repeat is skipped before the counter moves, so the numbers of a letter have no gaps.
    if (tag.empty() || numbered.contains(tag)) continue;
    char letter = tag[0];
    numbered.emplace(tag, std::string(1, letter) + std::to_string(++per_letter[letter]));
  }
  return numbered;
}

}  // namespace mor
