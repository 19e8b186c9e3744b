// The fixed texts of the provider clients' errors. `name` is the provider's
// name in messages, `endpoint` the destination's endpoint, `address` the
// provider's base address, `detail` the HTTP client's own description.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mor::ai {

inline constexpr std::string_view kNoKeyToSend = "there is no key to send";                 // auth
inline constexpr std::string_view kKeyCannotBeSent = "the key cannot be sent";              // auth
inline constexpr std::string_view kRequestNotWritten = "the request could not be written";  // provider_error
inline constexpr std::string_view kRedirectNotFollowed =
    "the server tried to send the request to another address, which is not followed";  // redirected

// "an Anthropic connection goes to {address} and nowhere else" (bad_request);
// `article_and_name` is "an Anthropic" or "an OpenAI".
std::string only_own_address_text(std::string_view article_and_name, std::string_view address);
// "the connection could not be prepared: {detail}" (provider_error)
std::string not_prepared_text(std::string_view detail);
// "{name} sent something far too long" (provider_error)
std::string far_too_long_text(std::string_view name);
// "{name} sent something that could not be read" (provider_error)
std::string unreadable_text(std::string_view name);
// "{name} reported: {message}"; a missing message reads "an error".
std::string reported_text(std::string_view name, const std::optional<std::string>& message);
// "{name} ended the reply early: {reason}"; a missing reason reads "no reason given".
std::string ended_early_text(std::string_view name, const std::optional<std::string>& reason);

}  // namespace mor::ai
