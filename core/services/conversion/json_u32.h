// The reading of one unsigned 32-bit number from parsed JSON: a negative
// number, one above 4294967295, one with a fraction or exponent, or any
// other JSON type is refused.
#pragma once

#include <cstdint>
#include <optional>

#include "core/base/json.h"

namespace mor {

// The element of `array` at `next` (moving `next` on), or nothing once the array has ended.
Result<std::optional<uint32_t>> json_next_opt_u32(const Json& array, size_t& next);
// The value of an object's key.
Result<uint32_t> json_next_opt_value(const Json& value);

}  // namespace mor
