// One request line's checks, in order (version, nonce, client, token, proof,
// freshness, arguments), and its tool call. Refusals before the proof has
// checked go back unsigned; every reply after it is signed.
#pragma once

#include <string_view>

#include "app/local_api/local_api.h"
#include "app/local_api/local_api_setup.h"
#include "app/local_api/pipe_protocol.h"

namespace mor::app {

inline constexpr std::string_view kNoRequestText = "no request, or one too long";

// Runs on the blocking pool. May throw only what the tool itself throws; the
// connection answers that as "the call failed".
PipeReply handle_pipe_request(LocalApi& api, std::string_view line);

}  // namespace mor::app
