/*
 * Cuts typed text into runs of letters and digits and builds two kinds of match text from them.
 * fts_prefix_terms keeps every run in its typed case and asks for all of them; knowledge_terms
 * lower-cases, filters and caps the runs, and knowledge_match_text then asks for at least one of
 * them.
 */
#include "core/services/search/search_terms.h"

#include <algorithm>

#include "core/base/text.h"

namespace mor {

std::vector<std::string> alphanumeric_runs(std::string_view text) {
  std::vector<std::string> runs;
  std::string run;
  for (char32_t c : utf8_decode(text)) {
    if (is_alphanumeric(c)) {
      run += utf8_encode(c);
    } else if (!run.empty()) {
      runs.push_back(std::move(run));
      // A moved-from string has no promised content, so it is emptied before the next run grows in
      // it.
      run.clear();
    }
  }
  if (!run.empty()) runs.push_back(std::move(run));
  return runs;
}

std::optional<std::string> fts_prefix_terms(std::string_view text) {
  std::vector<std::string> runs = alphanumeric_runs(text);
  if (runs.empty()) return std::nullopt;
  std::string match;
  for (const std::string& run : runs) {
    if (!match.empty()) match += ' ';
    match += '"' + run + "\"*";
  }
  return match;
}

std::vector<std::string> knowledge_terms(std::string_view text) {
  std::vector<std::string> pieces = alphanumeric_runs(text);
  // Lower-casing comes before the stop-word and repeat checks, which compare exact bytes: "The" is
  // dropped and "cat Cat" gives one term.
  for (std::string& piece : pieces) piece = unicode_lower(piece);

  auto is_stop_word = [](const std::string& piece) {
    return std::find(kKnowledgeStopWords.begin(), kKnowledgeStopWords.end(), piece) != kKnowledgeStopWords.end();
  };
  std::vector<std::string> kept;
  for (const std::string& piece : pieces) {
    if (!is_stop_word(piece)) kept.push_back(piece);
  }
  // A search made only of stop words searches for them.
  if (kept.empty()) kept = std::move(pieces);

  std::vector<std::string> terms;
  for (std::string& term : kept) {
    // The cap counts distinct terms, so repeats use up none of the 24 places.
    if (terms.size() == kMaxKnowledgeTerms) break;
    if (std::find(terms.begin(), terms.end(), term) == terms.end()) terms.push_back(std::move(term));
  }
  return terms;
}

std::string quote_fts_term(std::string_view term) {
  std::string phrase = '"' + std::string(term) + '"';
  if (count_scalars(term) >= 4) phrase += '*';
  return phrase;
}

std::string knowledge_match_text(const std::vector<std::string>& terms) {
  std::string match;
  for (const std::string& term : terms) {
    if (!match.empty()) match += " OR ";
    match += quote_fts_term(term);
  }
  return match;
}

}  // namespace mor
