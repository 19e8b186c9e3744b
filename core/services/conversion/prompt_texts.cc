/*
 * Builds each system prompt by joining fixed pieces in a set order, so rules shared by several
 * prompts are worded once.
 */
#include "core/services/conversion/prompt_texts.h"

namespace mor {

namespace pt = prompt_text;

namespace {
// A blank line, so that the joined pieces read as separate paragraphs.
constexpr std::string_view kBreak = "\n\n";
}  // namespace

std::string system_prompt(SystemPrompt which) {
  std::string text;
  auto add = [&](std::initializer_list<std::string_view> pieces) {
    for (std::string_view piece : pieces) text += piece;
  };
  switch (which) {
    case SystemPrompt::Condense:
      add({pt::kHelpOpening, pt::kMaterialRule, kBreak, pt::kCondenseTask, kBreak, pt::kTagRule, kBreak, pt::kCondenseFormat});
      break;
    case SystemPrompt::Merge:
      // No break stands before kMergeTagRule: it continues the tag rule's paragraph and brings its
      // own leading space.
      add({pt::kHelpOpening, pt::kMaterialRule, kBreak, pt::kMergeTask, kBreak, pt::kTagRule, pt::kMergeTagRule, kBreak, pt::kMergeFormat});
      break;
    case SystemPrompt::Write:
      // Here the format comes before the tag rule, the reverse of the condensing prompts.
      add({pt::kWriteOpening, pt::kMaterialRule, kBreak, pt::kWriteTask, kBreak, pt::kWriteFormat, kBreak, pt::kTagRule});
      break;
    case SystemPrompt::Update:
      add({pt::kUpdateOpening, pt::kMaterialRule, kBreak, pt::kUpdateTask, kBreak, pt::kUpdateFormat, kBreak, pt::kTagRule});
      break;
  }
  return text;
}

}  // namespace mor
