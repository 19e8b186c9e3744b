// The client of servers that speak the OpenAI chat-completions interface:
// LM Studio on this computer ("lm_studio", shown as "LM Studio") and any
// other such server ("openai_compatible", shown as "The server"). It posts
// to the destination's own address followed by "/chat/completions", sends a
// key only when one is given, reads the status with the compatible table and
// the stream with the compatible events (compatible_events.h).
#pragma once

#include <string>

#include "ai/providers/provider.h"

namespace mor::ai {

class CompatibleProvider final : public Provider {
 public:
  // `lm_studio` selects LM Studio's own model list.
  CompatibleProvider(std::string id, std::string name, bool lm_studio)
      : id_(std::move(id)), name_(std::move(name)), lm_studio_(lm_studio) {}

  std::string_view provider_id() const override { return id_; }
  std::optional<AiError> check_destination(const Destination&) const override { return std::nullopt; }
  bool needs_key() const override { return false; }
  uint32_t assumed_context() const override { return 4096; }
  asio::awaitable<SendOutcome> send(const ProviderRequest& request, const ApiKey* key, uint32_t max_output_tokens,
                                    WaitLimits limits) const override;
  asio::awaitable<ModelsOutcome> list_models(const Destination& destination, const ApiKey* key,
                                             WaitLimits limits) const override;

  const std::string& name() const { return name_; }
  bool lm_studio() const { return lm_studio_; }

 private:
  std::string id_;
  std::string name_;
  bool lm_studio_ = false;
};

}  // namespace mor::ai
