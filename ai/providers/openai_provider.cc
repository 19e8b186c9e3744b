/*
 * Checks and builds an OpenAI request, then hands it to send_request together with what is needed
 * to read the reply. Each step of send that can fail returns its error at once, so the post is
 * started only when all of them have succeeded. The object holds only its base address, which both
 * limits the destination and forms the request's URL.
 */
#include "ai/providers/openai_provider.h"

#include "ai/errors/error_texts.h"
#include "ai/http/header_sets.h"
#include "ai/providers/openai_events.h"
#include "ai/providers/request_bodies.h"

namespace mor::ai {

// An empty result means accepted. The comparison does no tidying, so the base address with "/"
// added is refused.
std::optional<AiError> OpenAiProvider::check_destination(const Destination& destination) const {
  if (destination.address == base_address_) return std::nullopt;
  return new_ai_error(AiErrorKind::BadRequest, only_own_address_text("an OpenAI", base_address_));
}

asio::awaitable<SendOutcome> OpenAiProvider::send(const ProviderRequest& request, const ApiKey* key,
                                                  uint32_t max_output_tokens, WaitLimits limits) const {
  if (auto refused = check_destination(request.destination)) co_return std::move(*refused);
  if (!key) co_return new_ai_error(AiErrorKind::Auth, std::string(kNoKeyToSend));
  auto body = openai_body(request, max_output_tokens);
  if (!body) co_return std::move(body.error());
  auto client = http_client(request.destination.endpoint_reach);
  if (!client) co_return std::move(client.error());
  auto headers = bearer_headers(key->text());
  if (!headers) co_return std::move(headers.error());
  // Named first: GCC 12 destroys aggregate temporaries inside a co_await expression twice.
  PostRequest post{base_address_ + "/v1/responses", std::move(*headers), std::move(*body)};
  // A new events object is made for each send because it remembers refusals; sharing one would
  // carry a refusal into another reply.
  ClientReply reply{"OpenAI", openai_status, openai_reply_events()};
  co_return co_await send_request(std::move(*client), std::move(post), request.destination, key->text(),
                                  std::move(reply), std::move(limits));
}

}  // namespace mor::ai
