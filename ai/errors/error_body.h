// The body of a failed reply, for the provider's own words about the failure.
#pragma once

#include <cstddef>
#include <string>

#include "ai/errors/http_reply.h"

namespace mor::ai {

inline constexpr size_t kLongestErrorBody = 65536;

// Reads chunk by chunk; once more than kLongestErrorBody bytes have arrived
// the text is cut to exactly that many and nothing more is read. A failure
// while reading gives an empty body and is dropped.
std::string read_error_body(HttpReply& reply);

}  // namespace mor::ai
