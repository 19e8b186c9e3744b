/*
 * Checks redact_key from outside, on whole messages: which parts become the mark, how control
 * characters and broken bytes come out, and where the cut falls.
 */
#include "ai/errors/redact_key.h"

#include <gtest/gtest.h>

#include "core/base/text.h"

namespace mor::ai {
namespace {

TEST(RedactKey, RemovesKeysAndKeyLikeTokens) {
  // 600 characters: 10 + 1 + 589. After the cut to 500, 489 of the b's are left.
  const std::string long_line = std::string(10, 'a') + "\n" + std::string(589, 'b');
  struct Case {
    const char* what;
    std::string message;
    std::string key;
    std::string expected;
  };
  // With the key "abc", "sk-abc" first becomes "sk-[key]"; the bare prefix is then a token of its
  // own, ending at the bracket, which gives two marks. Some literals are split because a hex
  // escape would otherwise take in the letter after it.
  const Case cases[] = {
      {"the key twice", "bad key abc123XYZ, really abc123XYZ", "abc123XYZ", "bad key [key], really [key]"},
      {"a token then words", "Incorrect key sk-proj-Ab12.x9 provided here", "", "Incorrect key [key] provided here"},
      {"the prefix mid-word", "xxask-123_q!rest", "", "xxa[key]!rest"},
      {"a masked key and a full stop", "You gave sk-****wxyz. Try again", "", "You gave [key] Try again"},
      {"no key, nothing like one", "quota exceeded: 5 requests/min", "", "quota exceeded: 5 requests/min"},
      {"an empty key is no key", "abc", "", "abc"},
      {"the key first, then what is left of a token", "sk-abc", "abc", "[key][key]"},
      {"control characters become spaces",
       "a\tb\x7f"
       "c\xc2\x85"
       "d",
       "", "a b c d"},
      {"bytes that are not UTF-8",
       "a\xff"
       "b",
       "",
       "a\xef\xbf\xbd"
       "b"},
      {"600 characters with a line feed at 10", long_line, "", std::string(10, 'a') + " " + std::string(489, 'b')},
  };
  for (const Case& c : cases) {
    std::string out = redact_key(c.message, c.key);
    EXPECT_EQ(out, c.expected) << c.what;
  }
  EXPECT_EQ(count_scalars(redact_key(long_line, "")), 500u);
}

TEST(RedactKey, CutsAtCharactersNotBytes) {
  std::string many(600, 'x');
  std::string wide;
  for (int i = 0; i < 600; ++i) wide += "\xc3\xa9";  // é
  // Each é is two bytes, so 500 characters are 1000 bytes.
  EXPECT_EQ(redact_key(wide, ""), wide.substr(0, 1000));
  EXPECT_EQ(redact_key(many, "").size(), 500u);
}

TEST(RedactKey, TokensBackToBackAreEachReplaced) {
  // Spaces and the comma end a token, and the prefix with nothing after it still counts as one.
  EXPECT_EQ(redact_key("sk-a sk-b,sk-c sk-", ""), "[key] [key],[key] [key]");
  // A token runs over the next prefix it meets.
  EXPECT_EQ(redact_key("sk-a-sk-b", ""), "[key]");
}

}  // namespace
}  // namespace mor::ai
