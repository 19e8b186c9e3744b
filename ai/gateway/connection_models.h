// The body of the model-list command once the AI guard has passed:
//   1. find_connection_destination (its refusal as it is)
//   2. the gateway's client for the provider (ai_provider_unsupported)
//   3. the client's check_destination (the AiError's kind word)
//   4. the connection's key (the KeyError's code); a client that needs none
//      and has none gets none
//   5. the client's list_models on a loop of its own in the calling thread,
//      under one bound for the whole list: network "nothing arrived for <n>
//      seconds" when it runs out
//   6. a failure's message redacted with the key; the key zeroed either way.
// Nothing is stored.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "ai/gateway/gateway.h"
#include "ai/providers/model_info.h"
#include "ai/settings/ai_settings.h"
#include "core/base/command_error.h"

namespace mor::ai {

// "nothing arrived for <n> seconds"
std::string nothing_arrived_text(std::chrono::seconds bound);

std::expected<std::vector<ModelInfo>, CommandError> list_connection_models(Gateway& gateway,
                                                                           const GuardedAiSettings& settings,
                                                                           std::string_view connection_id,
                                                                           std::chrono::seconds bound);

}  // namespace mor::ai
