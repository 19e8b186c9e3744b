// The chosen connection as a conversion's token budget: what one request
// may carry and what its reply may use, with the model and destination.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "ai/gateway/gateway.h"
#include "ai/settings/ai_settings.h"
#include "core/base/command_error.h"
#include "core/services/conversion/plan.h"

namespace mor::ai {

struct TokenLimits {
  uint32_t budget_tokens = 0;
  uint32_t output_tokens = 0;
  bool operator==(const TokenLimits&) const = default;
};

// The reply gets max_output within output_cap, at most a quarter of the
// context and at least 1; the input the rest, within input_cap.
TokenLimits token_limits(uint32_t context_tokens, std::optional<uint32_t> max_output, uint32_t input_cap,
                         uint32_t output_cap);

// Copies the settings under their lock before anything else. The refusals:
// ai_connection_unknown, ai_no_model, the destination's, ai_provider_unsupported.
std::expected<ConnectionLimits, CommandError> conversion_limits(const GuardedAiSettings& settings,
                                                                std::span<const std::shared_ptr<const Provider>> providers,
                                                                const AddressOverride& address_override,
                                                                const ConversionOptions& options,
                                                                std::string_view connection_id);

}  // namespace mor::ai
