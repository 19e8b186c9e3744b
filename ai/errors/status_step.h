// The first step after a provider's reply head arrives. Status 200 hands the
// reply on to the client's stream; anything else becomes an AiError:
//   300..399   redirected, "the server tried to send the request to another
//              address, which is not followed" (no body read, no wait taken)
//   otherwise  the Retry-After wait, then at most 64 KiB of the body read as
//              JSON (null when it is not); the provider's message is the
//              body's error.message, else the body's error when that is a text;
//              "{name} answered {status}[: {message}]", redacted with the
//              request's key, and the kind from the client's table:
//
//   status   OpenAI-compatible          OpenAI                       Anthropic
//   401      auth                       auth                         auth
//   402      spend_cap                  provider_error               provider_error
//   403      permission                 permission                   permission
//   413      too_large                  too_large                    too_large
//   429      spend_cap if the codes     spend_cap or overloaded if   spend_cap without a wait and with
//            say so, else rate_limited  the codes say so, else       error.details.error_code
//                                       rate_limited                 "enforced_spend_limit_reached",
//                                                                    else rate_limited
//   503      overloaded                 overloaded                   provider_error
//   529      provider_error             provider_error               overloaded
//   4xx      codes, else bad_request    codes, else bad_request      bad_request; 400 whose error.message
//            (400 included)             (400 included)               begins "prompt is too long": too_large
//   other    provider_error             provider_error               provider_error
//
// "codes" is kind_from_openai_code (OpenAI-compatible) or kind_from_error_code
// (OpenAI) of the body's error member. A 2xx other than 200 is an error too.
#pragma once

#include <expected>
#include <memory>
#include <string_view>

#include "ai/errors/ai_error.h"
#include "ai/errors/http_reply.h"

namespace mor::ai {

using CheckedReply = std::expected<std::unique_ptr<HttpReply>, AiError>;

// `name` is the provider's name in messages; `key` the request's key, empty when none.
CheckedReply compatible_status(std::unique_ptr<HttpReply> reply, std::string_view name, std::string_view key);
CheckedReply openai_status(std::unique_ptr<HttpReply> reply, std::string_view name, std::string_view key);
CheckedReply anthropic_status(std::unique_ptr<HttpReply> reply, std::string_view name, std::string_view key);

}  // namespace mor::ai
