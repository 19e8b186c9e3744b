// How an OpenAI-compatible chat-completions stream becomes stream items.
//
// An error chunk (an `error` member that is not null, or an event named
// "error"): "{name} reported: {message}" with error.message, else error as a
// text, else the chunk's message, else "an error"; its kind from
// kind_from_openai_code of `error`, else provider_error.
// Any other chunk: the first non-empty `model` (once per reply); for each
// choice whose `index` is not a whole number above 0: delta.content and
// delta.refusal as non-empty texts queue Text (a refusal is seen), and
// finish_reason (a text) becomes the pending one; then Usage from
// usage.prompt_tokens and usage.completion_tokens.
// The end step, at "[DONE]" and at the end of the body, once a finish reason
// is pending: Stop "refusal" (refused) after a refusal; else "length" is
// Stop "max_tokens", "stop" is Stop "end_turn", "content_filter" is
// provider_error "{name} ended the reply early: content_filter", any other
// reason is a Stop with it unchanged.
#pragma once

#include <memory>
#include <string>

#include "ai/http/reply_events.h"

namespace mor::ai {

std::unique_ptr<ReplyEvents> compatible_reply_events(std::string name);

}  // namespace mor::ai
