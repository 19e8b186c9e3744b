// One model of a provider's list, as the user picks a model id from it.
//   JSON {id, name, context_tokens (number or null), max_output (number or null)}
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ai/cancel/wait_limits.h"
#include "ai/errors/ai_error.h"
#include "core/base/json.h"

namespace mor::ai {

struct ModelInfo {
  std::string id;
  std::string name;
  std::optional<uint32_t> context_tokens;
  std::optional<uint32_t> max_output;

  bool operator==(const ModelInfo&) const = default;
};

using ModelsOutcome = std::variant<std::vector<ModelInfo>, AiError, WaitEnded>;

OrderedJson model_info_json(const ModelInfo& model);

}  // namespace mor::ai
