// The client of the Anthropic Messages API. It posts to its base address
// followed by "/v1/messages" with the Anthropic headers (x-api-key,
// anthropic-version), reads the status with the Anthropic table and the
// stream with the Anthropic events (anthropic_events.h).
#pragma once

#include <string>

#include "ai/providers/provider.h"

namespace mor::ai {

class AnthropicProvider final : public Provider {
 public:
  // The provider's public address, or the loopback override of a test start.
  explicit AnthropicProvider(std::string base_address) : base_address_(std::move(base_address)) {}

  std::string_view provider_id() const override { return "anthropic"; }
  // bad_request "an Anthropic connection goes to {address} and nowhere else"
  // unless the destination's address is the base address, byte for byte.
  std::optional<AiError> check_destination(const Destination& destination) const override;
  bool needs_key() const override { return true; }
  uint32_t assumed_context() const override { return 4096; }
  asio::awaitable<SendOutcome> send(const ProviderRequest& request, const ApiKey* key, uint32_t max_output_tokens,
                                    WaitLimits limits) const override;
  asio::awaitable<ModelsOutcome> list_models(const Destination& destination, const ApiKey* key,
                                             WaitLimits limits) const override;

 private:
  std::string base_address_;
};

}  // namespace mor::ai
