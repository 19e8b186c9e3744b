// A time argument of an MCP tool: unix milliseconds as a JSON integer of at
// least 0, or UTC text: a date YYYY-MM-DD (year 1970 to 9999, month 1 to 12,
// day 1 to 31, a day past the month's end counting on into the next month),
// then optionally "T", "t" or a blank and a time HH:MM or HH:MM:SS with an
// optional fraction whose first three digits are milliseconds, then an
// optional "Z". White space around the text is ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/base/json.h"

namespace mor {

// Absent or null gives none; anything else that is not a time is Invalid
// "`<name>` must be milliseconds since the epoch or UTC text like 2026-12-01 or 2026-12-01T09:30:00Z".
Result<std::optional<int64_t>> time_arg(const Json& args, std::string_view name);

// The UTC text alone; none when it does not follow the rule above.
std::optional<int64_t> utc_text_ms(std::string_view text);

}  // namespace mor
