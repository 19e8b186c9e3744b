// Turning what the user typed into FTS5 match texts. Only runs of letters and
// digits ever reach a match text, each inside double quotes, so no search
// text can form an FTS5 operator or a syntax error. Match texts are always
// bound as statement parameters.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mor {

// The maximal runs of letters and digits (Unicode Alphabetic, or a number of
// category Nd, Nl or No), in order; everything else separates them.
std::vector<std::string> alphanumeric_runs(std::string_view text);

// Every run as a quoted prefix term, joined by one blank so that all must
// match; none when the text holds no letter or digit.
std::optional<std::string> fts_prefix_terms(std::string_view text);

// The words that Knowledge search leaves out unless nothing else is left.
inline constexpr std::array<std::string_view, 88> kKnowledgeStopWords = {
    "a",      "about", "after", "all",   "also",  "am",    "an",    "and",    "any",    "are",   "as",
    "at",     "be",    "been",  "being", "but",   "by",    "can",   "could",  "did",    "do",    "does",
    "doing",  "for",   "from",  "had",   "has",   "have",  "he",    "her",    "his",    "how",   "i",
    "if",     "in",    "into",  "is",    "it",    "its",   "just",  "me",     "more",   "most",  "my",
    "no",     "not",   "of",    "off",   "on",    "onto",  "or",    "our",    "out",    "over",  "she",
    "should", "so",    "some",  "such",  "than",  "that",  "the",   "their",  "them",   "then",  "there",
    "these",  "they",  "this",  "those", "to",    "up",    "us",    "very",   "was",    "we",    "were",
    "what",   "when",  "where", "which", "who",   "why",   "will",  "with",   "would",  "you",   "your"};

inline constexpr size_t kMaxKnowledgeTerms = 24;

// The runs lower-cased (full Unicode rules), stop words dropped unless only
// stop words were typed, repeats dropped, at most the first 24.
std::vector<std::string> knowledge_terms(std::string_view text);

// One term as an FTS5 phrase: an exact token up to 3 characters, a prefix
// query from 4 characters on.
std::string quote_fts_term(std::string_view term);

// The quoted terms joined by " OR "; empty when there are none.
std::string knowledge_match_text(const std::vector<std::string>& terms);

}  // namespace mor
