// The client of the OpenAI Responses API. It posts to its base address
// followed by "/v1/responses" with the bearer headers, reads the status with
// the OpenAI table and the stream with the OpenAI events (openai_events.h).
#pragma once

#include <string>

#include "ai/providers/provider.h"

namespace mor::ai {

class OpenAiProvider final : public Provider {
 public:
  // The provider's public address, or the loopback override of a test start.
  explicit OpenAiProvider(std::string base_address) : base_address_(std::move(base_address)) {}

  std::string_view provider_id() const override { return "openai"; }
  // bad_request "an OpenAI connection goes to {address} and nowhere else"
  // unless the destination's address is the base address, byte for byte.
  std::optional<AiError> check_destination(const Destination& destination) const override;
  bool needs_key() const override { return true; }
  uint32_t assumed_context() const override { return 128000; }
  asio::awaitable<SendOutcome> send(const ProviderRequest& request, const ApiKey* key, uint32_t max_output_tokens,
                                    WaitLimits limits) const override;
  asio::awaitable<ModelsOutcome> list_models(const Destination& destination, const ApiKey* key,
                                             WaitLimits limits) const override;

 private:
  std::string base_address_;
};

}  // namespace mor::ai
