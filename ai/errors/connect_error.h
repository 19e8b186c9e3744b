// The network error for a connection that failed, or a reply that could not
// be read: "could not connect to {endpoint}: {detail}" when the connection was
// never made (connect_failed set), else "the connection failed with
// {endpoint}: {detail}". The detail is the transport's description followed,
// for each cause, by ": " and the cause's. Not redacted here: the clients
// redact it with the request's key.
#pragma once

#include <string_view>

#include "ai/errors/ai_error.h"
#include "ai/errors/http_reply.h"

namespace mor::ai {

AiError connect_error(const TransportError& error, std::string_view endpoint);

}  // namespace mor::ai
