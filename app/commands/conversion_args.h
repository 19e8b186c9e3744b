// The arguments of the conversion commands: the user's choices for a preview
// or a start, and the answers about further contexts for a start or a resume.
//
//   options  {context_id, answers?, excluded_notebooks?, notebook_id?,
//             extra_contexts?, branches?, input_notebooks?}: only notebook_id
//             may be null; unknown keys are ignored
//   answer   {context_id, answer} or [context_id, answer], the answer
//            allowed_once or declined; other keys of the object are ignored
// A key named twice, a missing key, another element count or another word
// refuses the whole argument.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "app/commands/record_fields.h"
#include "core/services/conversion/selection.h"

namespace mor::app {

template <>
struct ArgDecoder<ContextAnswer> {
  static std::expected<ContextAnswer, std::string> decode(const Json& v);
};

// The `answers` argument, or the reason it is refused.
std::expected<std::vector<ContextAnswerInput>, std::string> read_context_answers(const Json& value);

template <>
struct RecordDecoder<std::vector<ContextAnswerInput>> {
  static std::expected<std::vector<ContextAnswerInput>, std::string> decode(const Json& v) {
    return read_context_answers(v);
  }
};
template <>
struct RecordDecoder<ConversionOptions> {
  static std::expected<ConversionOptions, std::string> decode(const Json& v);
};

}  // namespace mor::app
