// Why a conversion run could not be started, and how a page sees it:
//
//   Vault                the CoreError's code word and display text
//   Key                  the KeyError's ai_key_… code and text
//   Destination          the AiError's kind word and message
//   ProviderUnsupported  ai_provider_unsupported "this version cannot send to the provider '<id>'"
//   Closing              ai_closing "the app is closing"
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "ai/errors/ai_error.h"
#include "ai/keys/key_error.h"
#include "core/base/command_error.h"
#include "core/base/error.h"

namespace mor::ai {

inline constexpr std::string_view kClosingCode = "ai_closing";
inline constexpr std::string_view kClosingText = "the app is closing";

struct ProviderUnsupported {
  std::string provider_id;
  bool operator==(const ProviderUnsupported&) const = default;
};
struct GatewayClosing {
  bool operator==(const GatewayClosing&) const = default;
};

using GatewayError = std::variant<CoreError, KeyError, AiError, ProviderUnsupported, GatewayClosing>;

CommandError gateway_error_to_command_error(const GatewayError& error);

}  // namespace mor::ai
