/*
 * Table test for read_retry_after: each row pairs a header text with the wait it must give, or
 * nullopt for no wait.
 */
#include "ai/errors/retry_after.h"

#include <gtest/gtest.h>

namespace mor::ai {
namespace {

TEST(RetryAfter, ReadsOnlyTheSecondsForm) {
  struct Case {
    std::string value;
    std::optional<RetryAfter> expected;
  };
  // The refused rows include texts that begin like a number. In `0x10` a reader that stopped at
  // the first odd character would report zero seconds, and in `1e` one second, so the whole
  // trimmed text has to be a number.
  const Case cases[] = {
      {"2.5", RetryAfter{2, 500'000'000}},
      {"1e1", RetryAfter{10, 0}},
      {"30", RetryAfter{30, 0}},
      {" \t7\t ", RetryAfter{7, 0}},
      {"+3", RetryAfter{3, 0}},
      {".25", RetryAfter{0, 250'000'000}},
      {"0.0000000024", RetryAfter{0, 2}},  // rounded to the nearest nanosecond
      {"0.0000000026", RetryAfter{0, 3}},
      {"-0", RetryAfter{0, 0}},
      {"0", RetryAfter{0, 0}},
      {"18446744073709549568", RetryAfter{18446744073709549568ull, 0}},  // the largest double below 2^64
      {"-1", std::nullopt},
      {"soon", std::nullopt},
      {"Wed, 21 Oct 2026 07:28:00 GMT", std::nullopt},
      {"18446744073709551616", std::nullopt},  // 2^64
      {"1e400", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"5\xc2\xa0", std::nullopt},  // a byte outside printable ASCII
      {"5\r", std::nullopt},
      {"", std::nullopt},
      {"1e", std::nullopt},
      {"+-1", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = read_retry_after(c.value);
    // Prints the value in quotes so that a failing blank or empty row can be told apart.
    EXPECT_EQ(got, c.expected) << "'" << c.value << "'";
  }
}

}  // namespace
}  // namespace mor::ai
