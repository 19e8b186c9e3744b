/*
 * Reads the client's `filter` object into typed optional parts, refusing unknown keys before any
 * value is looked at. PartReader then reads the values one by one and remembers the first that
 * does not fit, so the caller checks for a problem once, at the end. The optionals keep "not
 * given" apart from "given as false"; filter_echo preserves that difference, while stream_filter
 * and is_set treat the two alike.
 */
#include "core/services/mcp/filter_arg.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "core/base/text.h"
#include "core/services/mcp/tool_args.h"

namespace mor {

namespace {

// Serves both as the list of accepted keys and as the text of the error. A new part must be added
// here too, or it is refused before its reader runs.
constexpr std::array<std::string_view, 7> kParts = {"questions", "actions",   "insights", "facts",
                                                    "stray",     "notebooks", "levels"};

// A part's reader: none when unset, the value, or what it should have been.
class PartReader {
 public:
  // Holds a reference, so the filter must outlive the reader.
  explicit PartReader(const Json& filter) : filter_(filter) {}

  // Takes "open" or {"open": null} as the same word. Any other shape, or a word that from_word
  // does not know, becomes the problem.
  template <class E>
  std::optional<E> word(std::string_view part, std::optional<E> (*from_word)(std::string_view),
                        std::string_view words) {
    const Json* value = present_arg(filter_, part);
    // Once a problem is set, later parts are not read, so the first message is never overwritten.
    if (!value || problem_) return std::nullopt;
    const std::string* text = nullptr;
    if (value->is_string()) text = &value->get_ref<const std::string&>();
    if (value->is_object() && value->size() == 1 && value->begin().value().is_null()) text = &value->begin().key();
    std::optional<E> read = text ? from_word(*text) : std::nullopt;
    if (!read) problem_ = fmt::format("invalid type for field `{}`, expected one of {}", part, words);
    return read;
  }

  // Only a JSON boolean will do: 1 or "true" is a problem, not a conversion.
  std::optional<bool> flag(std::string_view part) {
    const Json* value = present_arg(filter_, part);
    if (!value || problem_) return std::nullopt;
    if (!value->is_boolean()) {
      problem_ = fmt::format("invalid type for field `{}`, expected a boolean", part);
      return std::nullopt;
    }
    return value->get<bool>();
  }

  // Must be checked after reading, because a reader returns none both for an unset part and for an
  // unreadable one.
  const std::optional<std::string>& problem() const { return problem_; }

 private:
  const Json& filter_;
  std::optional<std::string> problem_;  // the first part that could not be read
};

}  // namespace

StreamFilter FilterArg::stream_filter() const {
  return StreamFilter{.questions = questions,
                      .actions = actions,
                      .insights = insights.value_or(false),
                      .facts = facts.value_or(false),
                      .stray = stray,
                      .notebooks = notebooks.value_or(false),
                      .levels = levels};
}

// The enumerated parts count by being present, the flags only by being true. So {"facts": false,
// "levels": "top"} is not set, and {"stray": "open"} is.
bool FilterArg::is_set() const {
  return questions || actions || stray || insights.value_or(false) || facts.value_or(false) ||
         notebooks.value_or(false);
}

Result<std::optional<FilterArg>> filter_arg(const Json& args) {
  const Json* filter = present_arg(args, "filter");
  if (!filter) return std::optional<FilterArg>{};
  if (!filter->is_object()) return fail(CoreError::invalid("`filter` must be an object"));
  for (const auto& [key, value] : filter->items()) {
    if (std::find(kParts.begin(), kParts.end(), key) != kParts.end()) continue;
    // The key is the client's own text, so it is cut to 40 characters on one line before it goes
    // into the message.
    return fail(CoreError::invalid(fmt::format("`filter` has no part `{}` (it takes: {})", preview_line(key, 40),
                                               fmt::join(kParts, ", "))));
  }
  PartReader read(*filter);
  FilterArg out;
  // The reading order decides which problem is reported: {"actions": 1, "questions": 1} names
  // `questions`, though `actions` sorts first.
  out.questions = read.word<QuestionFilter>("questions", question_filter_from_word, "open, in_progress, answered");
  out.actions = read.word<ActionFilter>("actions", action_filter_from_word, "open, completed");
  out.insights = read.flag("insights");
  out.facts = read.flag("facts");
  out.stray = read.word<StrayFilter>("stray", stray_filter_from_word, "open, considered");
  out.notebooks = read.flag("notebooks");
  out.levels = read.word<LevelFilter>("levels", level_filter_from_word, "all, top");
  if (read.problem()) return fail(CoreError::invalid("invalid `filter`: " + *read.problem()));
  return std::optional<FilterArg>(out);
}

Json filter_echo(const FilterArg& filter) {
  Json echo = Json::object();
  if (filter.questions) echo["questions"] = question_filter_word(*filter.questions);
  if (filter.actions) echo["actions"] = action_filter_word(*filter.actions);
  // Tests that a value is present, not that it is true, so a false the client sent is echoed as
  // false.
  if (filter.insights) echo["insights"] = *filter.insights;
  if (filter.facts) echo["facts"] = *filter.facts;
  if (filter.stray) echo["stray"] = stray_filter_word(*filter.stray);
  if (filter.notebooks) echo["notebooks"] = *filter.notebooks;
  if (filter.levels) echo["levels"] = level_filter_word(*filter.levels);
  return echo;
}

}  // namespace mor
