// One interface for the AI providers, so that a run can send a request
// without knowing which provider is behind its connection.
//
//   client               provider_id           check_destination          needs_key  assumed_context
//   AnthropicProvider    "anthropic"           address = its base address  yes       4096
//   OpenAiProvider       "openai"              address = its base address  yes       128000
//   CompatibleProvider   its own id            any destination             no        4096
//
// Model lists, each a GET that is never redirected, with the client's own headers:
//   Anthropic   <base>/v1/models?limit=100[&after_id=…], up to 20 pages, 2 MiB each, provider's order
//   OpenAI      <base>/v1/models, 2 MiB, sorted by id
//   compatible  <address>/models, 4 MiB, sorted by id; for LM Studio joined with
//               <endpoint>/api/v1/models (embedding models hidden, loaded ones named)
//
// The contract of `send`, for every client: it checks and builds everything
// before anything leaves the computer (a refused destination, a missing key,
// a body that cannot be written, a client that cannot be built, a key that
// cannot be a header value each end it with its error, nothing sent); then
// it posts the request on a client of its own and waits for the reply's head
// (send_request.h). Its limits, and dropping it, stop the request and close
// the connection; a client keeps no cancel flag and no time-out beyond the
// connect time-out. Requests are independent; any number may run at once.
// The client objects are made once at start-up and shared read-only.
#pragma once

#include <asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/cancel/wait_limits.h"
#include "ai/destinations/destination.h"
#include "ai/http/send_request.h"
#include "ai/keys/api_key.h"
#include "ai/providers/model_info.h"

namespace mor::ai {

enum class ChatRole : uint8_t { User, Assistant };

std::string_view chat_role_word(ChatRole role);  // "user", "assistant"

struct ChatMessage {
  ChatRole role = ChatRole::User;
  std::string content;
};

// What `send` sends, besides the key and the longest reply; owned by the
// caller, who keeps it alive until `send` has ended.
struct ProviderRequest {
  Destination destination;
  std::string model;
  std::string system;  // always sent, also when empty
  std::vector<ChatMessage> messages;
};

class Provider {
 public:
  virtual ~Provider() = default;

  virtual std::string_view provider_id() const = 0;
  virtual std::optional<AiError> check_destination(const Destination& destination) const = 0;
  virtual bool needs_key() const = 0;
  virtual uint32_t assumed_context() const = 0;
  // `key` may be null (no key); it and `request` must outlive the call.
  virtual asio::awaitable<SendOutcome> send(const ProviderRequest& request, const ApiKey* key,
                                            uint32_t max_output_tokens, WaitLimits limits) const = 0;
  // The models the destination offers (model_lists.h); `key` may be null.
  virtual asio::awaitable<ModelsOutcome> list_models(const Destination& destination, const ApiKey* key,
                                                     WaitLimits limits) const = 0;
};

}  // namespace mor::ai
