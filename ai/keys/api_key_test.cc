/*
 * Pins down which typed texts become a key and which are refused, and how the buffer carrying them
 * behaves. The first test runs a table through check_key_text and compares either the trimmed key
 * or the exact error; the second grows, moves and clears a SecretText on its own.
 */
#include "ai/keys/api_key.h"

#include <gtest/gtest.h>

namespace mor::ai {
namespace {

TEST(CheckKeyText, BoundsAndCharacters) {
  struct Case {
    const char* what;
    std::string typed;
    std::optional<std::string> key;  // none: refused with `text`
    std::string_view text;
  };
  // The length limit is inclusive: 1000 bytes pass and 1001 fail. The printable row holds both
  // ends of the accepted range, '!' (0x21) and '~' (0x7E).
  const Case cases[] = {
      {"spaces around", "  sk-abc123\t\n", "sk-abc123", ""},
      {"Unicode space around", "\u3000abc\u00a0", "abc", ""},
      {"1000 bytes", std::string(1000, 'k'), std::string(1000, 'k'), ""},
      {"every printable byte", "!~\"\\", "!~\"\\", ""},
      {"1001 bytes", std::string(1001, 'k'), std::nullopt, kKeyTooLong},
      {"a space inside", "sk-abc def", std::nullopt, kKeyHasSpaces},
      {"a control character inside",
       "sk-abc\x01"
       "def",
       std::nullopt, kKeyHasSpaces},
      {"a letter outside ASCII", "sk-\xc3\xa9t\xc3\xa9", std::nullopt, kKeyHasSpaces},
      {"empty", "", std::nullopt, kNoKeyEntered},
      {"all space", " \t \n ", std::nullopt, kNoKeyEntered},
  };
  for (const Case& c : cases) {
    auto got = check_key_text(SecretText(c.typed));
    if (c.key) {
      ASSERT_TRUE(got) << c.what;
      EXPECT_EQ(got->text(), *c.key) << c.what;
    } else {
      ASSERT_FALSE(got) << c.what;
      EXPECT_EQ(got.error(), KeyError::invalid(c.text)) << c.what;
      EXPECT_EQ(got.error().code(), "ai_key_invalid") << c.what;
    }
  }
}

TEST(SecretText, GrowsKeepingItsTextAndMovesLeaveNothingBehind) {
  SecretText text("ab");
  // Two letters plus 200 appends give the 202 bytes expected below, and the prefix "abcc" shows
  // that the first bytes survived the growth.
  for (int i = 0; i < 200; ++i) text.append('c');
  EXPECT_EQ(text.size(), 202u);
  EXPECT_EQ(text.view().substr(0, 4), "abcc");
  SecretText moved = std::move(text);
  EXPECT_EQ(moved.size(), 202u);
  EXPECT_TRUE(text.empty());  // NOLINT(bugprone-use-after-move): a moved-from text is defined to be empty
  moved.clear();
  EXPECT_EQ(moved.view(), "");
}

}  // namespace
}  // namespace mor::ai
