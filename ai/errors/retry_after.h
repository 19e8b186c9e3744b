// Reading a Retry-After header: only its seconds form counts. The value must
// be printable ASCII (space included) or tabs; trimmed, it is read as a
// decimal floating-point number of seconds, fractions and exponents allowed.
// A negative, infinite or non-numeric value, one of 2^64 seconds or more, and
// an HTTP date give no wait; minus zero gives zero. The wait is the value
// rounded to the nearest nanosecond (ties to even).
#pragma once

#include <optional>
#include <string_view>

#include "ai/errors/ai_error.h"

namespace mor::ai {

std::optional<RetryAfter> read_retry_after(std::string_view header_value);

}  // namespace mor::ai
