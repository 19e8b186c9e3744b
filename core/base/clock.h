// Wall-clock time as unix milliseconds, and the UTC stamps that name folders.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace mor {

// The system clock in unix milliseconds (0 when the clock reads before 1970).
int64_t now_ms();
int64_t unix_ms_from(std::chrono::system_clock::time_point t);

// YYYYMMDD-HHMMSS in UTC; times before 1970 fall on the day before.
std::string format_stamp(int64_t unix_ms);

}  // namespace mor
