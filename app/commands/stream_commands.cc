// The stream reads: a page of a context's stream, and whole threads for some thoughts.
#include <array>

#include "app/commands/command_table.h"
#include "app/commands/record_fields.h"
#include "app/state/app_state.h"
#include "core/services/stream/entry_threads.h"
#include "core/services/stream/stream_page.h"

namespace mor::app {

// Each of the four word filters hands its own word table and its own list of allowed words to
// `decode_word`. That list is what the caller reads after "expected" in a refusal, so a word added
// to a table must be added to its text as well. A word may also come as an object with one key, as
// in {"open": null}.
template <>
struct ArgDecoder<QuestionFilter> {
  static std::expected<QuestionFilter, std::string> decode(const Json& v) {
    return decode_word<QuestionFilter>(v, question_filter_from_word, "one of open, in_progress, answered");
  }
};
template <>
struct ArgDecoder<ActionFilter> {
  static std::expected<ActionFilter, std::string> decode(const Json& v) {
    return decode_word<ActionFilter>(v, action_filter_from_word, "one of open, completed");
  }
};
template <>
struct ArgDecoder<StrayFilter> {
  static std::expected<StrayFilter, std::string> decode(const Json& v) {
    return decode_word<StrayFilter>(v, stray_filter_from_word, "one of open, considered");
  }
};
template <>
struct ArgDecoder<LevelFilter> {
  static std::expected<LevelFilter, std::string> decode(const Json& v) {
    return decode_word<LevelFilter>(v, level_filter_from_word, "one of all, top");
  }
};

// The order of `kFields` is part of what callers send: in the list form the value at index i fills
// `kFields[i]`, so ["open"] means questions = open. Moving a name or putting one in the middle
// would change the meaning of lists already in use.
template <>
struct RecordDecoder<StreamFilter> {
  static constexpr std::array<std::string_view, 7> kFields = {"questions", "actions", "insights", "facts",
                                                             "stray",     "notebooks", "levels"};
  static std::expected<StreamFilter, std::string> decode(const Json& v) {
    MOR_ASSIGN(RecordFields f, RecordFields::of_object_or_list(v, kFields));
    StreamFilter filter;
    MOR_ASSIGN(filter.questions, f.optional<QuestionFilter>("questions"));
    MOR_ASSIGN(filter.actions, f.optional<ActionFilter>("actions"));
    // The three switches pass through optionals, because a field that was left out has to end as
    // false in the filter.
    MOR_ASSIGN(auto insights, f.optional<bool>("insights"));
    MOR_ASSIGN(auto facts, f.optional<bool>("facts"));
    MOR_ASSIGN(filter.stray, f.optional<StrayFilter>("stray"));
    MOR_ASSIGN(auto notebooks, f.optional<bool>("notebooks"));
    MOR_ASSIGN(filter.levels, f.optional<LevelFilter>("levels"));
    filter.insights = insights.value_or(false);
    filter.facts = facts.value_or(false);
    filter.notebooks = notebooks.value_or(false);
    return filter;
  }
};

// A filter inside the query: its own reason comes along in the query's.
template <>
struct ArgDecoder<StreamFilter> {
  // The inner reason is wrapped so that the query's message reads on from "expected": a bad word
  // gives "expected a stream filter (invalid type for field `questions`, expected one of ...)".
  static std::expected<StreamFilter, std::string> decode(const Json& v) {
    auto filter = RecordDecoder<StreamFilter>::decode(v);
    if (!filter) return std::unexpected("a stream filter (" + filter.error() + ")");
    return filter;
  }
};

// As above, the order of `kFields` fixes the list form: the sixth value is `oldest`, the seventh
// `limit`. A list of ten values is refused, while an unknown key of an object is passed over. The
// cursors stay plain text here; whether one is a position in a stream is decided in `stream_page`,
// which answers an invalid input error instead of an argument error.
template <>
struct RecordDecoder<StreamQuery> {
  static constexpr std::array<std::string_view, 9> kFields = {
      "context_id", "filter", "before", "after", "around", "oldest", "limit", "created_from", "created_before"};
  static std::expected<StreamQuery, std::string> decode(const Json& v) {
    MOR_ASSIGN(RecordFields f, RecordFields::of_object_or_list(v, kFields));
    StreamQuery q;
    MOR_ASSIGN(q.context_id, f.required<std::string>("context_id"));
    MOR_ASSIGN(q.filter, f.optional<StreamFilter>("filter"));
    MOR_ASSIGN(q.before, f.optional<std::string>("before"));
    MOR_ASSIGN(q.after, f.optional<std::string>("after"));
    MOR_ASSIGN(q.around, f.optional<std::string>("around"));
    MOR_ASSIGN(q.oldest, f.optional<bool>("oldest"));
    MOR_ASSIGN(q.limit, f.optional<int64_t>("limit"));
    MOR_ASSIGN(q.created_from, f.optional<int64_t>("created_from"));
    MOR_ASSIGN(q.created_before, f.optional<int64_t>("created_before"));
    return q;
  }
};

// Both commands decode their arguments before they touch the vault, so a malformed call ends at
// its `MOR_ASSIGN` without a read.
void register_stream_commands(CommandTable& t) {
  t.add("stream_page", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(StreamQuery query, c.required_record<StreamQuery>("query"));
    return answer(stream_page(state->vault, query), stream_page_json);
  });
  t.add("entry_threads", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto ids, c.required<std::vector<std::string>>("ids"));
    return answer(entry_threads(state->vault, ids), threads_reply_json);
  });
}

}  // namespace mor::app
