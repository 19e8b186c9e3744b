// What a provider's streamed reply gives its reader, whichever provider sent it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "ai/errors/ai_error.h"

namespace mor::ai {

// A piece of the reply arrived but completed nothing else: a sign of life.
struct Alive {
  bool operator==(const Alive&) const = default;
};
// The model the provider names for this reply.
struct Model {
  std::string model;
  bool operator==(const Model&) const = default;
};
// The next piece of the reply's text, never empty.
struct Text {
  std::string text;
  bool operator==(const Text&) const = default;
};
// Token counts: a count that is present replaces an earlier one, a missing one leaves it.
struct Usage {
  std::optional<int64_t> input_tokens;
  std::optional<int64_t> output_tokens;
  bool operator==(const Usage&) const = default;
};
// The reply is complete. `reason` as the client words it ("end_turn",
// "max_tokens", "refusal" or the provider's own word).
struct Stop {
  std::string reason;
  bool refused = false;
  bool operator==(const Stop&) const = default;
};

using StreamEvent = std::variant<Alive, Model, Text, Usage, Stop>;

// The reply ended, with or without a Stop before it.
struct ReplyEnd {
  bool operator==(const ReplyEnd&) const = default;
};

using StreamItem = std::variant<StreamEvent, AiError, ReplyEnd>;

}  // namespace mor::ai
