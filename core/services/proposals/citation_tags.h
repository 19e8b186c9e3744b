// Citation groups in a model's reply: a kind letter (t thought, n note,
// r reference, c the context's own fields) and ASCII digits, in square
// brackets, several to a group: [t12], [n3, r1; c2].
//
// Grammar, over the text's bytes. From each `[`, the first `]` after it
// closes the group when the content between them is at most 400 bytes, holds
// no line feed, and the `]` is not followed by `(` (a Markdown link). The
// content is split on comma, space and semicolon; each piece is trimmed of
// Unicode white space, empty pieces are dropped, ASCII letters lower-cased.
// Every piece left must be a tag (one of c n r t, then one or more digits)
// and there must be at least one. A failed `[` is retried at the next byte; a
// group found is skipped whole. So [note [t1]] holds the group [t1].
//
// A reply is outside input: the search for a closing bracket never goes past
// the 400-byte cap or the next line feed, and every byte is looked at a
// bounded number of times, so a text of nothing but `[` parses in linear time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mor {

inline constexpr size_t kMaxCitationGroupContent = 400;

struct CitationGroup {
  std::vector<std::string> tags;  // lower-cased, as written, repeats kept
  size_t start = 0;               // offset of the `[`
  size_t end = 0;                 // offset just after the `]`
  bool operator==(const CitationGroup&) const = default;
};

// Source tag to local tag, or the inverse.
using TagMap = std::map<std::string, std::string>;

std::vector<CitationGroup> parse_citation_tags(std::string_view text);

struct StrippedText {
  std::string text;
  std::vector<std::string> tags;  // distinct, in order of first appearance
};
// The spaces and tabs before each group go with it, so "a point [t1]." becomes "a point.".
StrippedText strip_citations(std::string_view text);

struct RewrittenText {
  std::string text;
  int64_t dropped = 0;  // tags the map did not know
};
// Each tag through the map; unknown tags are dropped and counted, a value met
// twice in one group is kept once. A group is written back as "[a, b]"; one
// left empty goes, with the spaces before it.
RewrittenText rewrite_citation_tags(std::string_view text, const TagMap& map);

// Rewrites every group of the text with the tags `keep` gives for it, as
// rewrite_citation_tags writes them; the text between groups is copied as it is.
std::string rewrite_citation_groups(std::string_view text,
                                    const std::function<std::vector<std::string>(const CitationGroup&)>& keep);

// t12, n3, t5, t12 give t12 → t1, n3 → n1, t5 → t2: one count per letter, each tag once.
TagMap number_tags_by_letter(const std::vector<std::string>& tags);

}  // namespace mor
