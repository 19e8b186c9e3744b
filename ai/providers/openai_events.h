// How an OpenAI Responses stream becomes stream items (the type is the
// data's `type`, else the event's name; "the response" is its `response`):
//
//   response.created             model and usage of the response
//   response.output_text.delta   Text: delta, when a non-empty text
//   response.refusal.delta       a refusal is seen; then Text as above
//   response.completed           model and usage; Stop "refusal" (refused)
//                                after a refusal, else "end_turn"
//   response.incomplete          model and usage; Stop "max_tokens" when
//                                incomplete_details.reason is
//                                "max_output_tokens", else provider_error
//                                "OpenAI ended the reply early: {reason}"
//   response.failed              model and usage; the error of response.error
//   error                        the error of the event's error object, else
//                                of the event itself
//
// Model and usage: Model with response.model when a text (even empty);
// Usage with usage.input_tokens and usage.output_tokens when either is there.
// An error of an object: "OpenAI reported: {message}", its kind from
// kind_from_error_code, else provider_error.
#pragma once

#include <memory>

#include "ai/http/reply_events.h"

namespace mor::ai {

std::unique_ptr<ReplyEvents> openai_reply_events();

}  // namespace mor::ai
