/*
 * Pins the text rules a draft's checks and stored rows depend on: what counts as a figure, which
 * figures are reported, the exact JSON of findings and sources, and the exact bytes that are
 * hashed for proposals and notes. The hash tests spell out the input of SHA-256 in full, so a
 * change of key order, escaping or separator shows up as a different hash.
 */
#include <gtest/gtest.h>

#include "core/base/hash.h"
#include "core/services/proposals/figures.h"
#include "core/services/proposals/findings.h"
#include "core/records/note_hash.h"
#include "core/services/proposals/proposal_content_hash.h"
#include "core/services/proposals/proposal_source.h"

namespace mor {
namespace {

using Figures = std::vector<std::string>;

// A single digit counts only as part of something longer, such as 5% or 1:2. A number at the start
// of a line followed by a dot or bracket is a list number even when indented, but "- 12)" counts
// because the dash comes first. Digits joined to a letter or to a digit of another script are
// skipped, and each figure is listed once, without the punctuation that ends a sentence.
TEST(DraftFigures, WhatCountsAsAFigure) {
  struct Case {
    std::string text;
    Figures figures;
  };
  const Case cases[] = {
      {"1. First point, step 3.5 of 10 on 2024-05-01 at 45%", {"3.5", "10", "2024-05-01", "45%"}},
      {"a lone 7 and 7, and 7.", {}},
      {"paper A4, water H2O, \u00e9t\u00e92024", {}},
      {"\u0663" "25 after an Arabic-Indic digit", {}},
      {"  12. a list number\n30) another\n- 12) not at the start", {"12"}},
      {"12, 12 and 12: once", {"12"}},
      {"ends 1,000.\nratio 1:2 and 3/4 and 5%", {"1,000", "1:2", "3/4", "5%"}},
      {"range 4-5 but 4- alone", {"4-5"}},
  };
  for (const Case& c : cases) EXPECT_EQ(check_figures(c.text), c.figures) << c.text;
}

TEST(DraftFigures, OnlyFiguresMissingFromTheSourcesAreReportedAtMostEight) {
  // The 12 is supported although it appears only inside 2012: a figure may match part of a longer
  // number in the sources.
  EXPECT_FALSE(unsupported_figures_finding("in 2012 we had 12 of them", "founded 2012"));
  EXPECT_FALSE(unsupported_figures_finding("no numbers at all", ""));

  // Ten figures are found; 10 is in the source, which leaves nine, and the message stops after
  // eight, so 99 is not named.
  auto nine = unsupported_figures_finding("11 22 33 44 55 66 77 88 99 and 10", "10");
  ASSERT_TRUE(nine);
  EXPECT_EQ(nine->kind, "unsupported_figures");
  EXPECT_EQ(nine->message, "Check these figures; they are not in the cited notes: 11, 22, 33, 44, 55, 66, 77, 88");
}

TEST(DraftRows, FindingsAndSourcesAreStoredInTheirFixedForm) {
  EXPECT_EQ(findings_json({}), "[]");
  EXPECT_EQ(sources_json({}), "[]");
  std::vector<Finding> findings{unreadable_sources_finding(2), finding("untraced", "say \"why\" \\ here\nnow"),
                                beside_your_note_finding("  Plan \n")};
  // Findings keep their order, and each object has its kind before its message. Quotes,
  // backslashes and newlines are escaped while the curly quotes stay as UTF-8. The title "  Plan
  // \n" is trimmed before it is quoted.
  EXPECT_EQ(findings_json(findings),
            R"([{"kind":"dropped_tags","message":"2 cited id(s) named nothing this client may read and were removed."},)"
            R"({"kind":"untraced","message":"say \"why\" \\ here\nnow"},)"
            "{\"kind\":\"beside_your_note\",\"message\":\"\u201cPlan\u201d is a note you wrote, so it is never "
            "replaced: this is proposed as a new note beside it.\"}]");
  EXPECT_EQ(sources_json({ProposalSource{"", "entry", "e1", 3, {"c1"}},
                          ProposalSource{"t12", "exploration_note", "n1", 1, {"c2", "c1"}}}),
            R"([{"tag":"","source_type":"entry","id":"e1","rev":3,"contexts":["c1"]},)"
            R"({"tag":"t12","source_type":"exploration_note","id":"n1","rev":1,"contexts":["c2","c1"]}])");
}

TEST(ProposalContentHash, HashesEveryValueAsSentInAFixedKeyOrder) {
  auto args = parse_json(R"({"title":"T","request_id":"r","notes":[{"text":"a\u0001\"\\b\n\u00e9","zeta":1,)"
                         R"("sources":["x"],"parent":" p "},5]})");
  ASSERT_TRUE(args);
  // Keys are written in alphabetical order and a known key that is absent becomes null, while
  // request_id and zeta are left out. The 5 in notes is no object, yet it still takes a place as a
  // note with every value null. The parent " p " keeps its spaces, and the accented letter is
  // hashed as UTF-8, not as an escape.
  EXPECT_EQ(proposal_content_hash(*args),
            sha256_hex("{\"notebook\":null,\"notes\":[{\"id\":null,\"parent\":\" p \",\"replaces\":null,"
                       "\"sources\":[\"x\"],\"text\":\"a\\u0001\\\"\\\\b\\n\u00e9\",\"title\":null},"
                       "{\"id\":null,\"parent\":null,\"replaces\":null,\"sources\":null,\"text\":null,"
                       "\"title\":null}],\"title\":\"T\"}"));
  auto spaced = parse_json(R"({"title":"T ","notes":[]})");
  auto plain = parse_json(R"({"title":"T","notes":[]})");
  EXPECT_NE(proposal_content_hash(*spaced), proposal_content_hash(*plain));
  EXPECT_EQ(proposal_content_hash(*plain), proposal_content_hash(*parse_json(R"({"notes":[],"title":"T","x":1})")));
}

TEST(NoteText, HashWrittenByAndNotebookTitles) {
  // The hashed text is the title, a newline and the body, so moving a letter from one to the other
  // changes the hash: "a\n" against "\na".
  EXPECT_EQ(note_text_hash("", ""), sha256_hex("\n"));
  EXPECT_NE(note_text_hash("a", ""), note_text_hash("", "a"));
  std::string hash = note_text_hash("Plan", "text");
  // Without a stored hash a note is the user's, even an empty one. With a hash, equal text means
  // generated, and a single added space is enough to make it edited.
  EXPECT_EQ(note_written_by("Plan", "text", std::nullopt), WrittenBy::User);
  EXPECT_EQ(note_written_by("", "", std::nullopt), WrittenBy::User);
  EXPECT_EQ(note_written_by("Plan", "text", hash), WrittenBy::Generated);
  EXPECT_EQ(note_written_by("Plan", "text ", hash), WrittenBy::Edited);

  // Line breaks and the blanks around them become one space, while the double space inside a line
  // stays. The last case cuts at 200 characters, not bytes: 199 x's and one two-byte letter make
  // 201 bytes.
  const std::pair<std::string, std::string> titles[] = {
      {"", "Untitled notebook"},
      {" \r\n\t ", "Untitled notebook"},
      {"  Release  plan \r\n\n second line\r", "Release  plan second line"},
      {std::string(199, 'x') + "\u00e9\u00e9", std::string(199, 'x') + "\u00e9"},
  };
  for (const auto& [typed, stored] : titles) EXPECT_EQ(normalize_notebook_title(typed), stored) << typed;
}

}  // namespace
}  // namespace mor
