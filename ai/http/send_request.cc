/*
 * Carries one POST from its start to a ReplyStream, an error or an ended wait, in a single
 * coroutine that owns the exchange throughout. The same limits bound the wait for the head and the
 * read of an error body. Once a head has come, the client's status step decides whether the reply
 * is handed over as a stream.
 */
#include "ai/http/send_request.h"

#include <asio/this_coro.hpp>

#include "ai/errors/connect_error.h"
#include "ai/errors/error_body.h"
#include "ai/http/buffered_reply.h"
#include "ai/http/read_body.h"

namespace mor::ai {

namespace {

bool is_redirect(uint16_t status) { return status >= 300 && status <= 399; }

}  // namespace

asio::awaitable<SendOutcome> send_request(HttpClient client, PostRequest request, Destination destination,
                                          std::string_view key, ClientReply reply, WaitLimits limits) {
  const asio::any_io_executor executor = co_await asio::this_coro::executor;
  HttpExchange exchange = HttpExchange::start(executor, std::move(client), std::move(request));
  HeadOutcome head = co_await exchange.head(limits);
  if (auto* ended = std::get_if<WaitEnded>(&head)) co_return *ended;
  if (auto* failed = std::get_if<TransportError>(&head))
    co_return redact_key_in_message(connect_error(*failed, destination.endpoint), key);

  ResponseHead& response = std::get<ResponseHead>(head);
  BodyRead read;
  // A 200 or a redirect skips the read, so the status step sees an empty body; on 200 the exchange
  // still holds the unread body for the stream.
  if (response.status != 200 && !is_redirect(response.status)) {
    auto got = co_await read_body(exchange, kLongestErrorBody + 1, limits);
    if (auto* ended = std::get_if<WaitEnded>(&got)) co_return *ended;
    read = std::move(std::get<BodyRead>(got));
    exchange.close();
  }
  CheckedReply checked = reply.status_step(
      std::make_unique<BufferedReply>(std::move(response), std::move(read.body), std::move(read.cut)), reply.name, key);
  if (!checked) co_return std::move(checked.error());
  // The name moves only here, because the status step above was given a view of it.
  co_return ReplyStream(std::move(exchange), std::move(destination),
                        StreamDriver(std::move(reply.name), std::move(reply.events)));
}

}  // namespace mor::ai
