/*
 * Sends one chat request to a compatible server. The body, the HTTP client and the headers are
 * prepared in turn, and the first one that fails ends the call with its error before anything is
 * posted.
 */
#include "ai/providers/compatible_provider.h"

#include "ai/http/header_sets.h"
#include "ai/providers/compatible_events.h"
#include "ai/providers/request_bodies.h"

namespace mor::ai {

asio::awaitable<SendOutcome> CompatibleProvider::send(const ProviderRequest& request, const ApiKey* key,
                                                      uint32_t max_output_tokens, WaitLimits limits) const {
  auto body = compatible_body(request, max_output_tokens);
  if (!body) co_return std::move(body.error());
  auto client = http_client(request.destination.endpoint_reach);
  if (!client) co_return std::move(client.error());
  // Stays unset when there is no key. A view does not own its text, so the key must outlive the
  // awaited send.
  std::optional<std::string_view> key_text;
  if (key) key_text = key->text();
  auto headers = optional_bearer_headers(key_text);
  if (!headers) co_return std::move(headers.error());
  // Named first: GCC 12 destroys aggregate temporaries inside a co_await expression twice.
  PostRequest post{request.destination.address + "/chat/completions", std::move(*headers), std::move(*body)};
  // The events object is made anew for each call because it keeps the state of a single reply.
  ClientReply reply{name_, compatible_status, compatible_reply_events(name_)};
  co_return co_await send_request(std::move(*client), std::move(post), request.destination,
                                  key_text.value_or(std::string_view()), std::move(reply), std::move(limits));
}

}  // namespace mor::ai
