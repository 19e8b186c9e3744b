/*
 * Turns one ProviderRequest and an output limit into the JSON text each kind of provider expects.
 * Each body function passes a lambda to written, which runs it and dumps the result, so a failure
 * of the JSON library in either step comes back as an AiError. The list of roles and contents is
 * shared through messages_json, while the place of the system text differs from body to body.
 */
#include "ai/providers/request_bodies.h"

#include <algorithm>

#include "ai/errors/error_texts.h"
#include "core/base/json.h"

namespace mor::ai {

namespace {

OrderedJson message_json(std::string_view role, const std::string& content) {
  OrderedJson message = OrderedJson::object();
  message["role"] = role;
  message["content"] = content;
  return message;
}

OrderedJson messages_json(const ProviderRequest& request) {
  OrderedJson messages = OrderedJson::array();
  for (const ChatMessage& m : request.messages) messages.push_back(message_json(chat_role_word(m.role), m.content));
  return messages;
}

// Takes a callable and not a finished value so that building also happens inside the try. Only the
// JSON library's exceptions are turned into an error; others pass through.
template <class Build>
std::expected<std::string, AiError> written(Build build) {
  try {
    return dump_compact(build());
  } catch (const nlohmann::json::exception&) {
    return std::unexpected(new_ai_error(AiErrorKind::ProviderError, std::string(kRequestNotWritten)));
  }
}

}  // namespace

std::string_view chat_role_word(ChatRole role) { return role == ChatRole::User ? "user" : "assistant"; }

std::expected<std::string, AiError> anthropic_body(const ProviderRequest& request, uint32_t max_output_tokens) {
  return written([&] {
    OrderedJson body = OrderedJson::object();
    body["model"] = request.model;
    body["max_tokens"] = max_output_tokens;
    body["system"] = request.system;
    body["messages"] = messages_json(request);
    body["stream"] = true;
    return body;
  });
}

std::expected<std::string, AiError> openai_body(const ProviderRequest& request, uint32_t max_output_tokens) {
  return written([&] {
    OrderedJson body = OrderedJson::object();
    body["model"] = request.model;
    body["instructions"] = request.system;
    body["input"] = messages_json(request);
    // Raises a small limit instead of refusing it: 5 is sent as 16, while 500 stays 500.
    body["max_output_tokens"] = std::max(max_output_tokens, kLeastOpenAiOutput);
    body["stream"] = true;
    body["store"] = false;
    return body;
  });
}

std::expected<std::string, AiError> compatible_body(const ProviderRequest& request, uint32_t max_output_tokens) {
  return written([&] {
    OrderedJson messages = messages_json(request);
    // This format has no separate member for the system text, so it goes in as a message, ahead of
    // the conversation.
    messages.insert(messages.begin(), message_json("system", request.system));
    OrderedJson body = OrderedJson::object();
    body["model"] = request.model;
    body["messages"] = std::move(messages);
    body["max_tokens"] = max_output_tokens;
    body["stream"] = true;
    body["stream_options"] = OrderedJson{{"include_usage", true}};
    return body;
  });
}

}  // namespace mor::ai
