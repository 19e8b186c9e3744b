// A position in a stream: a thought's created_at as decimal unix milliseconds
// (an optional "+" or "-", then digits, within signed 64 bits), a colon, and
// the thought's id. Everything after the first colon is the id, further
// colons included; it must not be empty.
#pragma once

#include <string>
#include <string_view>

#include "core/base/error.h"

namespace mor {

struct StreamPosition {
  int64_t created_at = 0;
  std::string id;
};

// Invalid "not a position in a stream: <text>".
Result<StreamPosition> parse_stream_cursor(std::string_view text);
std::string stream_cursor(int64_t created_at, std::string_view id);

}  // namespace mor
