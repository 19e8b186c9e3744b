// Narrowing a stream to what still needs something or what was learnt. Each
// value of a filter is one SQL predicate on a thought row `e`; the chosen
// values are joined with OR. The same predicates, summed, are the counts the
// context header shows beside each value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mor {

enum class QuestionFilter { Open, InProgress, Answered };
enum class ActionFilter { Open, Completed };
enum class StrayFilter { Open, Considered };
enum class LevelFilter { All, Top };

std::optional<QuestionFilter> question_filter_from_word(std::string_view word);  // open, in_progress, answered
std::optional<ActionFilter> action_filter_from_word(std::string_view word);      // open, completed
std::optional<StrayFilter> stray_filter_from_word(std::string_view word);        // open, considered
std::optional<LevelFilter> level_filter_from_word(std::string_view word);        // all, top
std::string_view question_filter_word(QuestionFilter value);
std::string_view action_filter_word(ActionFilter value);
std::string_view stray_filter_word(StrayFilter value);
std::string_view level_filter_word(LevelFilter value);

struct StreamFilter {
  std::optional<QuestionFilter> questions;
  std::optional<ActionFilter> actions;
  bool insights = false;
  bool facts = false;
  std::optional<StrayFilter> stray;
  bool notebooks = false;
  std::optional<LevelFilter> levels;  // where the other values must match; selects nothing itself
};

// What the predicates test beyond a thought's own columns, as SQL on `e`:
// whether it is in a live notebook and whether it answers a live question of
// its context (the lookups of stream_sql.h, or flags a read found before).
struct ThoughtFacts {
  std::string_view in_notebook;
  std::string_view is_answer;
};

// The predicate of each chosen value, in the order of the fields. `levels` plays no part.
std::vector<std::string> stream_filter_parts(const StreamFilter& filter, const ThoughtFacts& facts);
// The parts joined with " OR ", or none when the filter chooses nothing.
std::optional<std::string> stream_filter_sql(const StreamFilter& filter, const ThoughtFacts& facts);
// The same with the lookups that need no read index.
std::optional<std::string> stream_filter_sql(const StreamFilter& filter);

// The filter a read applies: none when it chooses nothing that narrows the
// stream (no question, action or stray value, no insights or facts, and no
// notebooks), so a filter of only levels or only false values reads the plain stream.
std::optional<StreamFilter> normalize_stream_filter(const std::optional<StreamFilter>& filter);

}  // namespace mor
