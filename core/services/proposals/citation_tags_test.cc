/*
 * Runs tables of small texts through the citation parser, the stripper and the rewriter and
 * compares whole results, so byte offsets, spacing and tag order are all pinned. A group is a
 * half-open byte range of the text, with its tags lower-cased and repeats kept; stripping and
 * rewriting then drop the repeats. The last tests cover numbering tags per letter and a long run
 * of unfinished groups.
 */
#include "core/services/proposals/citation_tags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mor {
namespace {

using Tags = std::vector<std::string>;

// "[t1" + spaces + "]" whose content is `content_bytes` long.
std::string padded_group(size_t content_bytes) { return "[t1" + std::string(content_bytes - 2, ' ') + "]"; }

TEST(CitationTags, GroupsFoundInAText) {
  struct Case {
    std::string text;
    std::vector<CitationGroup> groups;
  };
  // The cap counts the bytes between the brackets, so the longest group found spans
  // kMaxCitationGroupContent + 2 bytes; with one more space inside, nothing is found.
  const std::string at_cap = padded_group(kMaxCitationGroupContent);
  const Case cases[] = {
      {"see [t12].", {{{"t12"}, 4, 9}}},
      {"[n3, r1; c2]", {{{"n3", "r1", "c2"}, 0, 12}}},
      {at_cap, {{{"t1"}, 0, at_cap.size()}}},
      {padded_group(kMaxCitationGroupContent + 1), {}},
      {"[t1,\nt2] across two lines", {}},
      {"[t1\r\n]", {}},
      {"a link [t1](x)", {}},
      {"[t1] (x) is cited", {{{"t1"}, 0, 4}}},
      {"[t1, x]", {}},
      {"[T12]", {{{"t12"}, 0, 5}}},
      {"[note [t1]]", {{{"t1"}, 6, 10}}},
      {"[[t1]", {{{"t1"}, 1, 5}}},
      {"[t01]", {{{"t01"}, 0, 5}}},
      {"[t1, t1]", {{{"t1", "t1"}, 0, 8}}},
      {"[1] [t] [] [ , ;] [x1] [t1x] [tt1]", {}},
      {"[\u00a0t1\u2003, \tn2\t]", {{{"t1", "n2"}, 0, 15}}},
      {"[t1\u00a0t2]", {}},
      {"[t1][c2]]", {{{"t1"}, 0, 4}, {{"c2"}, 4, 8}}},
      {"[t1 unclosed", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_citation_tags(c.text), c.groups) << c.text;
}

// strip_citations takes the blanks before a group with it but not a line break: in the last case
// the space goes and both newlines stay. Tags come back once each, in order of first use over the
// whole text.
TEST(CitationTags, StrippedTextAndItsTags) {
  struct Case {
    std::string text;
    std::string stripped;
    Tags tags;
  };
  const Case cases[] = {
      {"A point [t1].", "A point.", {"t1"}},
      {"a\t[t1, t2] b [t2; N1]", "a b", {"t1", "t2", "n1"}},
      {"[t3] starts it", " starts it", {"t3"}},
      {"a link [t1](x) and [t1, x] stay", "a link [t1](x) and [t1, x] stay", {}},
      {"two\n [t1]\nlines", "two\n\nlines", {"t1"}},
  };
  for (const Case& c : cases) {
    StrippedText out = strip_citations(c.text);
    EXPECT_EQ(out.text, c.stripped) << c.text;
    EXPECT_EQ(out.tags, c.tags) << c.text;
  }
}

// Tags missing from the map are removed and counted one by one, so "[n2, r3]" with an empty map
// adds 2 to dropped. Two tags mapped to the same one are written once and count nothing. Keys
// match by exact spelling: t01 is not found under t1. A tab before a removed group stays, unlike
// in strip_citations.
TEST(CitationTags, RewrittenThroughAMap) {
  struct Case {
    std::string text;
    TagMap map;
    std::string rewritten;
    int64_t dropped;
  };
  const TagMap local{{"t1", "t4"}, {"n2", "n7"}};
  const Case cases[] = {
      {"See [t1; n2].", local, "See [t4, n7].", 0},
      {"See [n2;t1 ; t9].", local, "See [n7, t4].", 1},
      {"One [t1]. Two  [n2, r3].", {}, "One. Two.", 3},
      {"kept\t[t1]", {}, "kept\t", 1},
      {"[t1, t1]", {{"t1", "t9"}}, "[t9]", 0},
      {"[t1, t2]", {{"t1", "t5"}, {"t2", "t5"}}, "[t5]", 0},
      {"[t01]", {{"t01", "t3"}}, "[t3]", 0},
      {"[t01]", {{"t1", "t3"}}, "", 1},
      {"a link [t1](x) and [t1, x] stay", {}, "a link [t1](x) and [t1, x] stay", 0},
  };
  for (const Case& c : cases) {
    RewrittenText out = rewrite_citation_tags(c.text, c.map);
    EXPECT_EQ(out.text, c.rewritten) << c.text;
    EXPECT_EQ(out.dropped, c.dropped) << c.text;
  }
}

TEST(CitationTags, LocalTagsCountPerLetterAndGiveEachTagOnce) {
  EXPECT_EQ(number_tags_by_letter({"t12", "n3", "t5", "t12"}), (TagMap{{"t12", "t1"}, {"n3", "n1"}, {"t5", "t2"}}));
  // The empty tag takes no number, the second r8 adds nothing, and c4 is the second c, hence c2.
  EXPECT_EQ(number_tags_by_letter({"", "c1", "r8", "c4", "r8", "t2"}),
            (TagMap{{"c1", "c1"}, {"c4", "c2"}, {"r8", "r1"}, {"t2", "t1"}}));
  EXPECT_TRUE(number_tags_by_letter({}).empty());
}

TEST(CitationTags, OpeningBracketsAloneFindNothing) {
  // Every kind of unfinished group, many times over: nothing is found and each
  // group after them still is.
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "[[[[t1 [t1, x [" + std::string(420, 't') + "]";
  text += " [t2]";
  std::vector<CitationGroup> groups = parse_citation_tags(text);
  // Has to stop the test on failure, since groups[0] below would read from an empty vector.
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].tags, Tags{"t2"});
  EXPECT_EQ(groups[0].end, text.size());
}

}  // namespace
}  // namespace mor
