// How an Anthropic Messages stream becomes stream items:
//
//   message_start        Model (message.model when a text, even empty), then
//                        Usage from message.usage, input only
//   content_block_start  Text: content_block.text of a "text" block, when not empty
//   content_block_delta  Text: delta.text of a "text_delta", when not empty
//   message_delta        delta.stop_reason (a text) becomes the pending stop
//                        reason; then Usage from the event's usage, input and output
//   message_stop         Stop with the pending reason (empty when none came),
//                        refused exactly when it is "refusal"
//   error                the error below
//
// Usage: the input count is input_tokens plus cache_creation_input_tokens
// plus cache_read_input_tokens (each of the last two 0 when absent), present
// only with input_tokens; the output count is output_tokens.
// An error event's error: spend_cap when details.error_code is
// "enforced_spend_limit_reached", else by its type (overloaded_error,
// rate_limit_error, permission_error, request_too_large,
// authentication_error, invalid_request_error; anything else
// provider_error); text "Anthropic reported: {message}".
#pragma once

#include <memory>

#include "ai/http/reply_events.h"

namespace mor::ai {

std::unique_ptr<ReplyEvents> anthropic_reply_events();

}  // namespace mor::ai
