// The providers' request bodies: compact JSON, keys in the order given.
//
//   Anthropic   {"model","max_tokens","system","messages":[{"role","content"}...],"stream":true}
//   OpenAI      {"model","instructions","input":[{"role","content"}...],
//                "max_output_tokens" (at least 16),"stream":true,"store":false}
//   compatible  {"model","messages":[{"role":"system","content"},{"role","content"}...],
//                "max_tokens","stream":true,"stream_options":{"include_usage":true}}
//
// Text that is not UTF-8 is sent with U+FFFD in place of the bad bytes.
// A body that cannot be produced is provider_error "the request could not be written".
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "ai/errors/ai_error.h"
#include "ai/providers/provider.h"

namespace mor::ai {

inline constexpr uint32_t kLeastOpenAiOutput = 16;

std::expected<std::string, AiError> anthropic_body(const ProviderRequest& request, uint32_t max_output_tokens);
std::expected<std::string, AiError> openai_body(const ProviderRequest& request, uint32_t max_output_tokens);
std::expected<std::string, AiError> compatible_body(const ProviderRequest& request, uint32_t max_output_tokens);

}  // namespace mor::ai
