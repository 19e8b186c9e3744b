// The part of `send` that the three provider clients share, once everything
// has been checked and built: post the request, wait for the reply's head,
// run the client's status step, and on status 200 hand over the ReplyStream.
//
// A failure while sending or waiting for the head is connect_error,
// redacted with the key. For an error status other than a redirect the
// first 65,537 bytes of the body are read for the status step, which keeps
// at most 65,536. A wait ended by its limits drops the request, which
// closes its connection.
#pragma once

#include <asio/awaitable.hpp>

#include <memory>
#include <string_view>
#include <variant>

#include "ai/errors/status_step.h"
#include "ai/http/reply_stream.h"

namespace mor::ai {

using SendOutcome = std::variant<ReplyStream, AiError, WaitEnded>;

using StatusStep = CheckedReply (*)(std::unique_ptr<HttpReply>, std::string_view name, std::string_view key);

struct ClientReply {
  std::string name;  // the provider's name in messages
  StatusStep status_step = nullptr;
  std::unique_ptr<ReplyEvents> events;
};

// `key` is the request's key, empty when it has none; it must outlive the wait.
asio::awaitable<SendOutcome> send_request(HttpClient client, PostRequest request, Destination destination,
                                          std::string_view key, ClientReply reply, WaitLimits limits);

}  // namespace mor::ai
