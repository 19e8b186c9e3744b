/*
 * Reads a time argument into milliseconds since 1970 in UTC. time_arg takes numbers directly and
 * hands text to utc_text_ms, which splits it into a date and a time of day, has each parsed and
 * adds the two. Any part that fails gives none, and time_arg turns that into one refusal for all
 * causes.
 */
#include "core/services/mcp/time_arg.h"

#include <fmt/format.h>

#include <charconv>
#include <limits>

#include "core/base/text.h"
#include "core/services/mcp/tool_args.h"

namespace mor {

namespace {

constexpr int64_t kMsPerDay = 86'400'000;

// Digits only, no sign, within [low, high].
std::optional<int64_t> number_in(std::string_view text, int64_t low, int64_t high) {
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars would accept a minus and would stop quietly at the first other character, so "-5"
  // and "12x" are both turned away here. A number too large for 64 bits arrives as an error.
  if (error != std::errc() || end != text.data() + text.size() || text.front() == '-' || text.front() == '+')
    return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

// Days from 1970-01-01 to the first of the month (proleptic Gregorian calendar).
int64_t days_to_month(int64_t year, int64_t month) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the very end.
  year -= month <= 2 ? 1 : 0;
  const int64_t era = year / 400;
  const int64_t year_of_era = year - era * 400;
  // Days from 1 March to the first of the month: December is month 9 of such a year, and (153 * 9
  // + 2) / 5 = 275.
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 400 years have 146097 days. January 1970 gives era 4, year 369 and day 306, so 584388 + 135080
  // - 719468 = 0.
  return era * 146'097 + day_of_era - 719'468;
}

std::optional<int64_t> date_ms(std::string_view date) {
  size_t first = date.find('-');
  if (first == std::string_view::npos) return std::nullopt;
  size_t second = date.find('-', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  auto year = number_in(date.substr(0, first), 1970, 9999);
  auto month = number_in(date.substr(first + 1, second - first - 1), 1, 12);
  auto day = number_in(date.substr(second + 1), 1, 31);
  if (!year || !month || !day) return std::nullopt;
  // The day is simply added, so 2026-02-30 is 29 days after 1 February, which is 2 March.
  return (days_to_month(*year, *month) + *day - 1) * kMsPerDay;
}

std::optional<int64_t> time_of_day_ms(std::string_view time) {
  int64_t fraction_ms = 0;
  if (size_t dot = time.find('.'); dot != std::string_view::npos) {
    std::string_view digits = time.substr(dot + 1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    // Padded or cut to three digits, never rounded: ".5" becomes 500 and ".1239" becomes 123.
    std::string first_three(digits.substr(0, 3));
    first_three.resize(3, '0');
    fraction_ms = *number_in(first_three, 0, 999);
    time = time.substr(0, dot);
  }
  size_t first = time.find(':');
  if (first == std::string_view::npos) return std::nullopt;
  size_t second = time.find(':', first + 1);
  auto hours = number_in(time.substr(0, first), 0, 23);
  // Without a second colon the count is npos, which takes the rest of the text as minutes.
  auto minutes = number_in(time.substr(first + 1, second == std::string_view::npos ? second : second - first - 1), 0, 59);
  // Seconds left out count as 0, but "09:30:" has an empty third part and is refused.
  std::optional<int64_t> seconds = 0;
  if (second != std::string_view::npos) seconds = number_in(time.substr(second + 1), 0, 59);
  if (!hours || !minutes || !seconds) return std::nullopt;
  return ((*hours * 60 + *minutes) * 60 + *seconds) * 1000 + fraction_ms;
}

}  // namespace

std::optional<int64_t> utc_text_ms(std::string_view text) {
  text = trim_white_space(text);
  if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) text.remove_suffix(1);
  size_t split = text.find_first_of("Tt ");
  auto date = date_ms(text.substr(0, split));
  if (!date) return std::nullopt;
  if (split == std::string_view::npos) return date;
  auto time = time_of_day_ms(text.substr(split + 1));
  if (!time) return std::nullopt;
  return *date + *time;
}

Result<std::optional<int64_t>> time_arg(const Json& args, std::string_view name) {
  const Json* value = present_arg(args, name);
  if (!value) return std::optional<int64_t>{};
  std::optional<int64_t> ms;
  // Must come before is_number_integer, which is true for unsigned numbers too.
  if (value->is_number_unsigned()) {
    // Milliseconds beyond the signed 64-bit range name no time the vault can hold.
    if (uint64_t n = value->get<uint64_t>(); n <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      ms = static_cast<int64_t>(n);
  } else if (value->is_number_integer()) {
    // Negative numbers, fractions and other JSON types leave `ms` empty and end in the refusal
    // below.
    if (int64_t n = value->get<int64_t>(); n >= 0) ms = n;
  } else if (value->is_string()) {
    ms = utc_text_ms(value->get_ref<const std::string&>());
  }
  if (!ms)
    return fail(CoreError::invalid(fmt::format(
        "`{}` must be milliseconds since the epoch or UTC text like 2026-12-01 or 2026-12-01T09:30:00Z", name)));
  return ms;
}

}  // namespace mor
