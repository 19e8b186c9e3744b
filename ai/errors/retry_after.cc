/*
 * Reads a Retry-After value given as a number of seconds into whole seconds and nanoseconds. The
 * text is screened, trimmed and parsed as a double, range-checked, and only then converted in
 * integer arithmetic. Anything else, a date included, gives no wait.
 */
#include "ai/errors/retry_after.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace mor::ai {

namespace {

bool is_header_text(std::string_view value) {
  for (char c : value) {
    auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return false;
  }
  return true;
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The number's grammar allows one leading '+', which from_chars does not.
std::optional<double> read_decimal(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    // A second sign is refused here, since from_chars would accept the minus in "+-5".
    if (text.starts_with('-') || text.starts_with('+')) return std::nullopt;
  }
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // The number must fill the whole text, so "5s" fails, as does one too large for a double.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

constexpr uint64_t kNanosPerSecond = 1'000'000'000;

// The exact binary value times 10^9, rounded to an integer: below 2^64 seconds
// the product stays under 2^94, inside 128 bits.
RetryAfter to_wait(double seconds) {
  // For 1.5 the fraction is 0.75 and the exponent 1, so the shift is -52 and the result is 1
  // second and 500000000 nanoseconds.
  int exponent = 0;
  double fraction = std::frexp(seconds, &exponent);  // seconds = fraction * 2^exponent, fraction in [0.5, 1)
  constexpr int kMantissaBits = std::numeric_limits<double>::digits;
  auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, kMantissaBits));
  int shift = exponent - kMantissaBits;  // seconds = mantissa * 2^shift
  unsigned __int128 product = static_cast<unsigned __int128>(mantissa) * kNanosPerSecond;
  unsigned __int128 nanos = 0;
  if (shift >= 0) {
    nanos = product << shift;
  } else if (-shift < 128) {
    int drop = -shift;
    unsigned __int128 kept = product >> drop;
    unsigned __int128 rest = product - (kept << drop);
    unsigned __int128 half = static_cast<unsigned __int128>(1) << (drop - 1);
    // Ties go to the even number: 0.0009765625 seconds is 976562.5 nanoseconds and becomes 976562.
    if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
    nanos = kept;
  }
  return {static_cast<uint64_t>(nanos / kNanosPerSecond), static_cast<uint32_t>(nanos % kNanosPerSecond)};
}

}  // namespace

std::optional<RetryAfter> read_retry_after(std::string_view header_value) {
  if (!is_header_text(header_value)) return std::nullopt;
  auto value = read_decimal(trim_blanks(header_value));
  // from_chars also reads "nan" and "inf", which are no wait.
  if (!value || std::isnan(*value) || std::isinf(*value)) return std::nullopt;
  if (*value == 0) return RetryAfter{};                // minus zero too
  constexpr double kTooLong = 18446744073709551616.0;  // 2^64
  // to_wait relies on this range: its seconds must fit in 64 bits.
  if (*value < 0 || *value >= kTooLong) return std::nullopt;
  return to_wait(*value);
}

}  // namespace mor::ai
