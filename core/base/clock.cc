/*
 * Reads the system clock as unix milliseconds and formats such a value as a UTC stamp. The stamp
 * splits the time into a day number and a second of the day, then turns the day number into a date
 * by integer arithmetic, without the time zone or locale.
 */
#include "core/base/clock.h"

#include <fmt/format.h>

namespace mor {

int64_t unix_ms_from(std::chrono::system_clock::time_point t) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  return ms < 0 ? 0 : ms;
}

int64_t now_ms() { return unix_ms_from(std::chrono::system_clock::now()); }

namespace {
// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's civil_from_days).
void civil_from_days(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  // Moves day 0 to 0000-03-01, so that a leap day falls at the end of a counted year. Day 0
  // becomes 719468: era 4, year 369 of it, day 306, month index 10, hence 1 January 1970.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) y += 1;
}
}  // namespace

std::string format_stamp(int64_t unix_ms) {
  int64_t secs = unix_ms / 1000;  // towards zero, then days rounded down
  // Rounds down for negative times: -1 second gives day -1 and second 86399, that is 23:59:59.
  int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
  int64_t second_of_day = secs - days * 86400;
  int64_t y;
  unsigned m, d;
  civil_from_days(days, y, m, d);
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", y, m, d, second_of_day / 3600, (second_of_day / 60) % 60,
                     second_of_day % 60);
}

}  // namespace mor
