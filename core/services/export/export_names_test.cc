/*
 * Fixed inputs are checked against exact strings, without a vault or any file. Besides the naming
 * functions, the text helpers of export_text.h are covered, including the layout of bodies that
 * start or end with a code fence. The two chooser classes keep state, so within their tests each
 * call builds on the ones before it and the order cannot be changed.
 */
#include <gtest/gtest.h>

#include "core/services/export/export_names.h"
#include "core/services/export/export_text.h"

namespace mor::md {
namespace {

TEST(ExportNames, SlugKeepsLettersAndNumbersOnly) {
  struct Case {
    const char* text;
    const char* slug;
  } cases[] = {
      {"Plan", "plan"},
      {"plan!", "plan"},
      {"  --Hello,   World--  ", "hello-world"},
      {"!!!", "untitled"},
      {"", "untitled"},
      {"Ärger über Öl", "Ärger-über-Öl"},
      {"ΑΘΗΝΑ", "ΑΘΗΝΑ"},  // only A to Z are lowered
      {"Ⅻ ½ x² ٣", "Ⅻ-½-x²-٣"},
      {"emoji 😀 gone", "emoji-gone"},
      {"a\xff" "b", "a-b"},  // a byte that is not UTF-8 is a separator
  };
  for (const auto& c : cases) EXPECT_EQ(slug(c.text), c.slug) << c.text;
}

TEST(ExportNames, SlugKeepsSixtyCharactersAndMayEndInAHyphen) {
  EXPECT_EQ(slug(std::string(100, 'x')), std::string(60, 'x'));
  // The 59 letters and the hyphen make 60, so the "b" is dropped but the hyphen before it stays.
  // In the next case the hyphen itself no longer fits.
  EXPECT_EQ(slug(std::string(59, 'a') + " b"), std::string(59, 'a') + "-");
  EXPECT_EQ(slug(std::string(60, 'a') + " b"), std::string(60, 'a'));
  std::string umlauts;
  // "ü" takes two bytes in UTF-8, so a limit in bytes would stop at 30 of them.
  for (int i = 0; i < 70; ++i) umlauts += "ü";
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += "ü";
  EXPECT_EQ(slug(umlauts), sixty);  // characters, not bytes
}

TEST(ExportNames, PercentEncodingTouchesOnlyTheListedCharacters) {
  EXPECT_EQ(percent_encode("a b#c%d(e)f<g>h?i"), "a%20b%23c%25d%28e%29f%3Cg%3Eh%3Fi");
  EXPECT_EQ(percent_encode("ümlaut_[x].md"), "ümlaut_[x].md");
  // The address's own "%20", "?" and "#" come through unchanged; only the bare space and the
  // parentheses are encoded.
  EXPECT_EQ(encode_url_target("https://x.example/a b(1)?q=%20#top"), "https://x.example/a%20b%281%29?q=%20#top");
  EXPECT_EQ(encode_url_target("https://x.example/<tag>\nnext"), "https://x.example/%3Ctag%3E%0Anext");
}

TEST(ExportNames, ContextFilesDisambiguateUntilTheNameIsFree) {
  ContextFileNames names;
  EXPECT_EQ(names.choose("Plan", "0190-aaaaaa"), "plan.md");
  EXPECT_EQ(names.choose("plan!", "0190-bbbbbb"), "plan-bbbbbb.md");
  // This title's own slug takes the very name that the next call would fall back to.
  EXPECT_EQ(names.choose("plan cccccc", "0190-111111"), "plan-cccccc.md");
  // "plan.md" and "plan-cccccc.md" are both gone by now, so counting starts at 2; the same id
  // asking again then gets 3.
  EXPECT_EQ(names.choose("PLAN", "0190-cccccc"), "plan-cccccc-2.md");
  EXPECT_EQ(names.choose("Plan", "0190-cccccc"), "plan-cccccc-3.md");
  // Windows keeps one file for names that differ only in letter case.
  EXPECT_EQ(names.choose("Öl", "0190-dddddd"), "Öl.md");
  EXPECT_EQ(names.choose("öl", "0190-eeeeee"), "öl-eeeeee.md");
}

TEST(ExportNames, AttachmentsShareACopyOnlyForTheSameContent) {
  AttachmentNames names;
  // `a` and `b` differ only in their last character, `a` and `c` first in the seventeenth. All
  // three therefore compete for the eight-character name.
  std::string a = "abcdef12" + std::string(56, '0');
  std::string b = "abcdef12" + std::string(55, '0') + "1";
  std::string c = "abcdef12" + std::string(8, '0') + "1" + std::string(47, '0');
  auto first = names.choose(a, "notes/v1\\x.txt");
  EXPECT_EQ(first.name, "abcdef12-notes_v1_x.txt");
  EXPECT_TRUE(first.first_use);
  auto again = names.choose(a, "notes/v1\\x.txt");
  EXPECT_EQ(again.name, first.name);
  EXPECT_FALSE(again.first_use);
  auto other = names.choose(b, "notes/v1\\x.txt");  // same prefix and title, other content
  EXPECT_EQ(other.name, "abcdef1200000000-notes_v1_x.txt");
  EXPECT_TRUE(other.first_use);
  auto third = names.choose(c, "notes/v1\\x.txt");  // shares sixteen characters with a
  // The eight-character name belongs to `a` and the sixteen-character one to `b`, so the prefix
  // doubles once more, to 32.
  EXPECT_EQ(third.name, c.substr(0, 32) + "-notes_v1_x.txt");
  // The exact title is new, so the match is found through the folded name and its equal content;
  // the first spelling is returned.
  auto cased = names.choose(a, "NOTES/V1\\X.TXT");  // same file, title differing in case only
  EXPECT_EQ(cased.name, first.name);
  EXPECT_FALSE(cased.first_use);
  // An empty title still leaves the hyphen after the prefix.
  EXPECT_EQ(names.choose("feedface" + std::string(56, '0'), "").name, "feedface-");
}

TEST(ExportText, TimeTextIsTheUtcMinute) {
  EXPECT_EQ(time_text(0), "1970-01-01 00:00 UTC");
  // The last millisecond of a minute still belongs to it. Times before 1970 round down as well, so
  // -1 falls in the minute before, not at 00:00.
  EXPECT_EQ(time_text(1797581460000 + 59999), "2026-12-18 08:11 UTC");
  EXPECT_EQ(time_text(-1), "1969-12-31 23:59 UTC");
}

// A final line feed adds no quote line of its own, and a "\r" is dropped only in front of a line
// feed: the lone one after "two" stays.
TEST(ExportText, QuotedTextPrefixesEachLine) {
  struct Case {
    const char* text;
    const char* quoted;
  } cases[] = {
      {"", ""},
      {"one", "> one"},
      {"one\ntwo", "> one\n> two"},
      {"one\r\ntwo\n", "> one\n> two"},
      {"one\n\ntwo\r", "> one\n> \n> two\r"},
      {"\n", "> "},
  };
  for (const auto& c : cases) EXPECT_EQ(quoted_text(c.text), c.quoted) << c.text;
  EXPECT_EQ(bracket_free("[a] b]"), " a  b ");
  // Only the line feeds turn into spaces here; the "\r" stays, unlike in single_line.
  EXPECT_EQ(one_line("a\nb\r\nc"), "a b\r c");
}

// A body that starts with a fence pushes the prefix onto its own line, without its trailing space,
// and one that ends with a fence does the same to the suffix. Four spaces before the backticks
// make no fence, so that body stays beside its prefix.
TEST(ExportText, LayOutKeepsFencesOnTheirOwnLines) {
  struct Case {
    const char* body;
    const char* prefix;
    const char* suffix;
    const char* laid_out;
  } cases[] = {
      {"plain", "[ ] ", " _(done)_", "[ ] plain _(done)_"},
      {"two\nlines", "", "", "two\n  lines"},
      {"```\ncode\n```", "[ ] ", " _(x)_", "[ ]\n  ```\n  code\n  ```\n  _(x)_"},
      {"   ~~~\nx\n~~~\n", "**A:** ", "", "**A:**\n     ~~~\n  x\n  ~~~\n  "},
      {"    ```\nx", "[ ] ", "", "[ ]     ```\n  x"},
      {"text\n```", "", "   ", "text\n  ```   "},  // a blank suffix stays where it is
  };
  // The last argument is the indent put before each line after the first: a fence with three
  // spaces of its own ends up behind five.
  for (const auto& c : cases) EXPECT_EQ(lay_out(c.body, c.prefix, c.suffix, "  "), c.laid_out) << c.body;
}

}  // namespace
}  // namespace mor::md
