/*
 * Turns filter words into enum values and back, and a chosen filter into an SQL condition on the
 * thought row `e`. stream_filter_parts builds one predicate for each chosen value, and
 * stream_filter_sql joins them. The tests for notebooks and answers come in as ready SQL text
 * through ThoughtFacts, so the same predicates work with different lookups.
 */
#include "core/services/stream/stream_filter.h"

#include "core/base/words.h"
#include "core/services/stream/stream_sql.h"

namespace mor {

namespace {

// Each table lists its words in the order of its enumerators in stream_filter.h. The lookups get
// only the table and the enum, so a new or moved enumerator needs the same change here.
constexpr std::string_view kQuestionWords[] = {"open", "in_progress", "answered"};
constexpr std::string_view kActionWords[] = {"open", "completed"};
constexpr std::string_view kStrayWords[] = {"open", "considered"};
constexpr std::string_view kLevelWords[] = {"all", "top"};

// A dropped question matches none of the three, as its state is neither open nor resolved.
std::string question_sql(QuestionFilter q) {
  switch (q) {
    case QuestionFilter::Open: return "(e.kind = 'question' AND e.state = 'open' AND e.in_progress = 0)";
    case QuestionFilter::InProgress: return "(e.kind = 'question' AND e.state = 'open' AND e.in_progress = 1)";
    case QuestionFilter::Answered: return "(e.kind = 'question' AND e.state = 'resolved')";
  }
  return {};
}

std::string action_sql(ActionFilter a) {
  return a == ActionFilter::Open ? "(e.kind = 'action' AND e.state = 'open')"
                                 : "(e.kind = 'action' AND e.state = 'resolved')";
}

// Both facts are pasted straight after NOT, which binds tighter than AND and OR, so each must be
// one closed expression: with "a OR b", only a would be negated.
std::string stray_sql(StrayFilter s, const ThoughtFacts& facts) {
  return std::string("(e.kind IN ('thought', 'observation') AND e.state = 'open' AND e.considered = ") +
         (s == StrayFilter::Open ? "0" : "1") + " AND NOT " + std::string(facts.in_notebook) + " AND NOT " +
         std::string(facts.is_answer) + ")";
}

}  // namespace

std::optional<QuestionFilter> question_filter_from_word(std::string_view word) {
  return enum_from_word<QuestionFilter>(kQuestionWords, word);
}
std::optional<ActionFilter> action_filter_from_word(std::string_view word) {
  return enum_from_word<ActionFilter>(kActionWords, word);
}
std::optional<StrayFilter> stray_filter_from_word(std::string_view word) {
  return enum_from_word<StrayFilter>(kStrayWords, word);
}
std::optional<LevelFilter> level_filter_from_word(std::string_view word) {
  return enum_from_word<LevelFilter>(kLevelWords, word);
}

std::string_view question_filter_word(QuestionFilter value) { return enum_word(kQuestionWords, value); }
std::string_view action_filter_word(ActionFilter value) { return enum_word(kActionWords, value); }
std::string_view stray_filter_word(StrayFilter value) { return enum_word(kStrayWords, value); }
std::string_view level_filter_word(LevelFilter value) { return enum_word(kLevelWords, value); }

std::vector<std::string> stream_filter_parts(const StreamFilter& f, const ThoughtFacts& facts) {
  std::vector<std::string> parts;
  if (f.questions) parts.push_back(question_sql(*f.questions));
  if (f.actions) parts.push_back(action_sql(*f.actions));
  // Excludes only dropped ones, so a superseded insight still matches, unlike the questions and
  // actions above, which need an exact state.
  if (f.insights) parts.emplace_back("(e.kind = 'insight' AND e.state <> 'dropped')");
  if (f.facts) parts.emplace_back("(e.kind = 'fact' AND e.state <> 'dropped')");
  if (f.stray) parts.push_back(stray_sql(*f.stray, facts));
  if (f.notebooks) parts.emplace_back(facts.in_notebook);
  return parts;
}

std::optional<std::string> stream_filter_sql(const StreamFilter& f, const ThoughtFacts& facts) {
  const std::vector<std::string> parts = stream_filter_parts(f, facts);
  if (parts.empty()) return std::nullopt;
  // The joined text has no outer parentheses, so a caller adding AND conditions must wrap it, or
  // they would bind to just the nearest part.
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : " OR ") + p;
  return out;
}

std::optional<std::string> stream_filter_sql(const StreamFilter& f) {
  const StreamSql& lookups = stream_sql(false);
  // ThoughtFacts holds views, but the result is a string of its own and keeps no tie to the
  // lookups.
  return stream_filter_sql(f, ThoughtFacts{lookups.in_notebook, lookups.is_answer});
}

std::optional<StreamFilter> normalize_stream_filter(const std::optional<StreamFilter>& filter) {
  if (!filter) return std::nullopt;
  const StreamFilter& f = *filter;
  // The optionals are tested for presence, not value, so Open counts though it is the first
  // enumerator. These are the six fields stream_filter_parts reads; a new one belongs in both
  // places, or a filter with it alone would be dropped here.
  const bool narrows = f.questions || f.actions || f.stray || f.insights || f.facts || f.notebooks;
  if (!narrows) return std::nullopt;
  return f;
}

}  // namespace mor
