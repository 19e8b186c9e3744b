/*
 * Checks that stored sources and findings survive being written as JSON and read back, that
 * malformed lists are refused with the serialization code, and that the acceptance hash keeps its
 * three parts apart. The refusals are run from tables, with the offending text printed on failure.
 */
#include "core/services/proposals/section_reading.h"

#include <gtest/gtest.h>

namespace mor {
namespace {

TEST(SectionReading, SourcesAreReadBackOrRefusedAsSerializationErrors) {
  auto read = read_proposal_sources(
      R"([{"tag":"t1","source_type":"entry","id":"e1","rev":3,"contexts":["c1","c2"]},)"
      R"({"contexts":[],"rev":-1,"id":"n1","source_type":"exploration_note","tag":"","extra":true}])");
  ASSERT_TRUE(read) << read.error().display();
  // The second object has its keys in another order, an unknown key, an empty tag and a negative
  // rev, and is still accepted.
  EXPECT_EQ(*read, (std::vector<ProposalSource>{{"t1", "entry", "e1", 3, {"c1", "c2"}},
                                                {"", "exploration_note", "n1", -1, {}}}));
  // A failed read becomes an empty list through value_or, which can't equal the two sources
  // expected, so it fails the comparison.
  EXPECT_EQ(read_proposal_sources(sources_json(*read)).value_or(std::vector<ProposalSource>{}), *read);

  // In order: no JSON at all, not an array, an item that isn't an object, contexts left out, rev
  // as a string, rev as a fraction, a context that isn't a string, and a key given twice.
  const char* refused[] = {
      "", "{}", "[1]", R"([{"tag":"t1","source_type":"entry","id":"e1","rev":3}])",
      R"([{"tag":"t1","source_type":"entry","id":"e1","rev":"3","contexts":[]}])",
      R"([{"tag":"t1","source_type":"entry","id":"e1","rev":1.5,"contexts":[]}])",
      R"([{"tag":"t1","source_type":"entry","id":"e1","rev":3,"contexts":[7]}])",
      R"([{"tag":"t1","tag":"t2","source_type":"entry","id":"e1","rev":3,"contexts":[]}])",
  };
  for (const char* text : refused) {
    auto r = read_proposal_sources(text);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().code(), "serialization") << text;
  }
}

TEST(SectionReading, FindingsAreReadBackAndTheEditedNoteMarkIsFound) {
  // The quotes and the line break make the round trip depend on correct JSON escaping.
  const std::vector<Finding> stored = {finding("untraced", "a \"quoted\"\nline"),
                                       finding("replaces_your_edits", "You edited this note.")};
  EXPECT_EQ(read_findings(findings_json(stored)).value_or(std::vector<Finding>{}), stored);
  struct Case {
    const char* text;
    bool readable;
    bool replaces;
  };
  // The kind is matched with its case. The fifth and sixth texts name the right kind but lack a
  // usable message, so the list is unreadable and the mark counts as absent.
  const Case cases[] = {
      {"[]", true, false},
      {R"([{"kind":"untraced","message":""}])", true, false},
      {R"([{"kind":"untraced","message":""},{"kind":"replaces_your_edits","message":"m"}])", true, true},
      {R"([{"kind":"Replaces_your_edits","message":"m"}])", true, false},
      {R"([{"kind":"replaces_your_edits"}])", false, false},
      {R"([{"kind":"replaces_your_edits","message":null}])", false, false},
      {"not json", false, false},
  };
  for (const Case& c : cases) {
    auto r = read_findings(c.text);
    EXPECT_EQ(r.has_value(), c.readable) << c.text;
    if (!r) {
      EXPECT_EQ(r.error().code(), "serialization") << c.text;
    }
    EXPECT_EQ(has_replaces_your_edits(c.text), c.replaces) << c.text;
  }
}

TEST(SectionReading, TheAcceptanceHashJoinsItsThreeTextsWithNulBytes) {
  // Worked out apart from this code, over "base\0Title\0Text" and "\0\0".
  EXPECT_EQ(accepted_diff_hash("base", "Title", "Text"),
            "f42d8f9d3743c225a65c3583e030c1ad1cfa320fc053bfb394e1ff4e3cf0725b");
  // Three empty parts still leave the two separators, so this is the hash of two NUL bytes and not
  // of an empty text.
  EXPECT_EQ(accepted_diff_hash("", "", ""), "96a296d224f285c67bee93c30f8a309157f0daa35dc5b87e410b78630a09cfc7");
  EXPECT_NE(accepted_diff_hash("base", "Title", "Text"), accepted_diff_hash("base", "TitleText", ""));
}

}  // namespace
}  // namespace mor
