/*
 * Checks the two match-text builders with tables of typed text and exact expected output, then the
 * quoting of single terms and the stop-word list itself. Term lists are compared as one string
 * joined by |, a sign that can't occur inside a term.
 */
#include "core/services/search/search_terms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mor {
namespace {

std::string joined(const std::vector<std::string>& terms) {
  std::string out;
  for (const std::string& t : terms) out += (out.empty() ? "" : "|") + t;
  return out;
}

// Thirty distinct words, w0 to w29, six more than the limit on terms.
std::string thirty_words() {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "w" + std::to_string(i) + " ";
  return text;
}

TEST(KnowledgeTerms, SplitLowerCaseDropStopWordsAndRepeats) {
  struct Case {
    std::string text;
    std::string terms;  // joined by |
    std::string match;
  };
  // The expected terms are w0 to w23: the first 24 stay in typed order and the last six are
  // dropped.
  std::string first24;
  for (int i = 0; i < 24; ++i) first24 += (i ? "|w" : "w") + std::to_string(i);
  const std::vector<Case> cases = {
      {"Cat food", "cat|food", "\"cat\" OR \"food\"*"},
      {"the cat of the food", "cat|food", "\"cat\" OR \"food\"*"},
      {"the of", "the|of", "\"the\" OR \"of\""},
      {"!!!", "", ""},
      {"  \t ", "", ""},
      {thirty_words(), first24, ""},
      {"cat Cat CAT", "cat", "\"cat\""},
      // Full lower-casing gives the final form of sigma at the end of a word.
      {"ΟΔΟΣ", "οδος", "\"οδος\"*"},
      {"Straße", "straße", "\"straße\"*"},
      // Digits of other scripts and other kinds of number stay inside a term.
      {"٣٤٥ x² Ⅻ １２", "٣٤٥|x²|ⅻ|１２", "\"٣٤٥\" OR \"x²\" OR \"ⅻ\" OR \"１２\""},
      {"say \"hi\" OR NEAR(x) -y *", "say|hi|near|x|y", "\"say\" OR \"hi\" OR \"near\"* OR \"x\" OR \"y\""},
  };
  for (const Case& c : cases) {
    auto terms = knowledge_terms(c.text);
    EXPECT_EQ(joined(terms), c.terms) << c.text;
    // An empty match beside non-empty terms means the match text isn't compared, as in the
    // thirty-word row; when both are empty, the match text must be empty too.
    if (!c.match.empty() || c.terms.empty()) {
      EXPECT_EQ(knowledge_match_text(terms), c.match) << c.text;
    }
  }
}

TEST(KnowledgeTerms, QuotingCountsCharactersNotBytes) {
  EXPECT_EQ(quote_fts_term("cat"), "\"cat\"");
  EXPECT_EQ(quote_fts_term("food"), "\"food\"*");
  EXPECT_EQ(quote_fts_term("日本語"), "\"日本語\"");  // nine bytes, three characters
  EXPECT_EQ(quote_fts_term("日本語学"), "\"日本語学\"*");
  EXPECT_EQ(quote_fts_term("a"), "\"a\"");
}

TEST(KnowledgeTerms, StopWordListHoldsEightyEightDistinctLowerCaseWords) {
  for (size_t i = 0; i < kKnowledgeStopWords.size(); ++i) {
    // Each pair is compared once, which finds a repeated word that the array's fixed size of 88
    // would not show.
    for (size_t j = i + 1; j < kKnowledgeStopWords.size(); ++j) EXPECT_NE(kKnowledgeStopWords[i], kKnowledgeStopWords[j]);
    // A stop word searched alone comes back unchanged, which holds only if it is a single run and
    // already lower case.
    EXPECT_EQ(joined(knowledge_terms(kKnowledgeStopWords[i])), kKnowledgeStopWords[i]);
  }
  EXPECT_EQ(joined(knowledge_terms("your lantern")), "lantern");
}

TEST(FtsPrefixTerms, EveryRunOfLettersAndDigitsBecomesAQuotedPrefix) {
  struct Case {
    std::string text;
    std::optional<std::string> match;
  };
  // Case and stop words are kept here: OR becomes the quoted prefix "OR"*, a word to match.
  const std::vector<Case> cases = {
      {"ab-c 12", "\"ab\"* \"c\"* \"12\"*"},
      {"Lantern", "\"Lantern\"*"},
      {"-", std::nullopt},
      {"   ", std::nullopt},
      {"", std::nullopt},
      {"\"*()^:+", std::nullopt},
      {"say \"hi\" OR NEAR(x, y) -z", "\"say\"* \"hi\"* \"OR\"* \"NEAR\"* \"x\"* \"y\"* \"z\"*"},
      {"naïve café", "\"naïve\"* \"café\"*"},
  };
  for (const Case& c : cases) EXPECT_EQ(fts_prefix_terms(c.text), c.match) << c.text;
}

}  // namespace
}  // namespace mor
