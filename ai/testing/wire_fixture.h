// What the tests over the fake provider share: a worker pool for the
// clients, destinations built by hand (so that a test may also make one the
// rules would refuse), reading a stream to its end, and replies in the
// fake's script form.
#pragma once

#include <asio/thread_pool.hpp>

#include <string>
#include <vector>

#include "ai/http/reply_stream.h"
#include "ai/keys/api_key.h"
#include "ai/providers/provider.h"
#include "core/base/json.h"

namespace mor::ai::testing {

// The origin of an "http(s)://host:port[/path]" address.
std::string origin_of(const std::string& address);

Destination destination_to(const std::string& address, Reach reach, std::string provider = "openai_compatible");

ApiKey test_key(std::string_view text);

// Every item up to the end or the first error (WaitEnded never, as no limits are given).
std::vector<NextItem> read_all(const asio::any_io_executor& executor, ReplyStream& stream);

// send, run to its end from the test's thread.
SendOutcome send_now(const asio::any_io_executor& executor, const Provider& provider, const ProviderRequest& request,
                     const ApiKey* key, uint32_t max_output_tokens, WaitLimits limits = {});

// A 200 reply of server-sent events, in the given pieces.
Json event_stream(const std::vector<std::string>& pieces, const std::string& framing = "chunked",
                  const std::string& after = "end");
Json json_reply(int status, const std::string& body, const std::vector<std::pair<std::string, std::string>>& headers = {});

// The value of a recorded request's header, any case; empty when absent.
std::string recorded_header(const Json& request, std::string_view name);
bool has_recorded_header(const Json& request, std::string_view name);

}  // namespace mor::ai::testing
