/*
 * Turns the JSON arguments of the conversion commands into the structs that the conversion
 * services take, or into a text saying why they were refused. Options are read field by field, and
 * their `answers` go through the same list reader that serves a resume, so both accept the same
 * forms. Reading stops at the first error, and each level puts its own place in front of the
 * message on the way out.
 */
#include "app/commands/conversion_args.h"

#include <array>

#include <fmt/format.h>

namespace mor::app {

namespace {

// The order matters: in the list form, element 0 is read as context_id and element 1 as answer.
constexpr std::array<std::string_view, 2> kAnswerFields = {"context_id", "answer"};

std::expected<ContextAnswerInput, std::string> read_context_answer(const Json& v) {
  // Checked before the fields are read, so that a list of the wrong length is refused with its
  // count.
  if (v.is_array() && v.size() != kAnswerFields.size())
    return std::unexpected(fmt::format("invalid length {}, expected 2 elements", v.size()));
  MOR_ASSIGN(RecordFields f, RecordFields::of_object_or_list(v, kAnswerFields));
  ContextAnswerInput input;
  MOR_ASSIGN(input.context_id, f.required<std::string>("context_id"));
  MOR_ASSIGN(input.answer, f.required<ContextAnswer>("answer"));
  return input;
}

}  // namespace

std::expected<ContextAnswer, std::string> ArgDecoder<ContextAnswer>::decode(const Json& v) {
  return decode_word<ContextAnswer>(v, context_answer_from_word, "one of allowed_once, declined");
}

std::expected<std::vector<ContextAnswerInput>, std::string> read_context_answers(const Json& value) {
  if (!value.is_array()) return std::unexpected("invalid type, expected a sequence");
  std::vector<ContextAnswerInput> answers;
  answers.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    auto answer = read_context_answer(value[i]);
    // Counted from 1 for the reader: a first element with three entries gives "answer 1: invalid
    // length 3, expected 2 elements".
    if (!answer) return std::unexpected(fmt::format("answer {}: {}", i + 1, answer.error()));
    answers.push_back(std::move(*answer));
  }
  return answers;
}

std::expected<ConversionOptions, std::string> RecordDecoder<ConversionOptions>::decode(const Json& v) {
  MOR_ASSIGN(RecordFields f, RecordFields::of(v));
  ConversionOptions options;
  MOR_ASSIGN(options.context_id, f.required<std::string>("context_id"));
  // Kept as raw JSON, because its elements have two forms that read_context_answers must tell
  // apart.
  MOR_ASSIGN(auto answers_value, f.optional_not_null<Json>("answers"));
  MOR_ASSIGN(auto excluded, f.optional_not_null<std::vector<std::string>>("excluded_notebooks"));
  MOR_ASSIGN(options.notebook_id, f.optional<std::string>("notebook_id"));
  MOR_ASSIGN(auto extra, f.optional_not_null<std::vector<std::string>>("extra_contexts"));
  MOR_ASSIGN(auto branches, f.optional_not_null<std::vector<std::string>>("branches"));
  MOR_ASSIGN(auto input_notebooks, f.optional_not_null<std::vector<std::string>>("input_notebooks"));
  // Comes after all fields are read, so an error in another field is reported first.
  if (answers_value && !answers_value->is_array())
    return std::unexpected("invalid type for field `answers`, expected a sequence");
  if (answers_value) {
    auto answers = read_context_answers(*answers_value);
    if (!answers) return std::unexpected("field `answers`: " + answers.error());
    options.answers = std::move(*answers);
  }
  // An absent list and an empty one become the same here; the services can't tell them apart.
  options.excluded_notebooks = std::move(excluded).value_or(std::vector<std::string>{});
  options.extra_contexts = std::move(extra).value_or(std::vector<std::string>{});
  options.branches = std::move(branches).value_or(std::vector<std::string>{});
  options.input_notebooks = std::move(input_notebooks).value_or(std::vector<std::string>{});
  return options;
}

}  // namespace mor::app
