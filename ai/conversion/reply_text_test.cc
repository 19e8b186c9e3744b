/*
 * Checks that the key is replaced, held back and counted rightly however a reply is cut into
 * pieces. The same text is fed at many widths and must end up the same each time, since only the
 * joins between pieces differ. Further tests follow a single reply step by step, for what may be
 * saved and for the cap.
 */
#include "ai/conversion/reply_text.h"

#include <gtest/gtest.h>

#include "core/base/text.h"

namespace mor::ai {
namespace {

constexpr std::string_view kKey = "sk-test-0123456789abcdef";

// The text fed in pieces of `width` bytes, as the attempts feed it.
ReplyText fed(std::string_view whole, size_t width, std::string_view key = kKey) {
  // The reply keeps only a view of the key, so the caller's key must outlive the reply returned
  // here.
  ReplyText reply(key);
  for (size_t at = 0; at < whole.size(); at += width) EXPECT_TRUE(reply.append(whole.substr(at, width)));
  return reply;
}

TEST(RedactKeyInPlace, EveryOccurrenceBecomesTheMarker) {
  struct Row {
    const char* name;
    std::string text;
    std::string key;
    std::string expected;
  };
  const Row rows[] = {
      {"twice", "a abc b abc", "abc", "a [key] b [key]"},
      {"adjacent", "abcabc", "abc", "[key][key]"},
      {"overlapping runs take the first", "aaaa", "aa", "[key][key]"},
      {"no key", "abc", "", "abc"},
      {"not there", "xyz", "abc", "xyz"},
  };
  for (const Row& row : rows) {
    std::string text = row.text;
    redact_key_in_place(text, row.key);
    EXPECT_EQ(text, row.expected) << row.name;
  }
}

TEST(ReplyText, TheKeyIsStoredAndCountedAsTheMarkerWhateverThePieces) {
  struct Row {
    std::string key;
    std::string whole;
    std::string expected;
  };
  const std::string key(kKey);
  const Row rows[] = {
      {key, "Dry oak ✓ " + key + " and again " + key + " end.", "Dry oak ✓ [key] and again [key] end."},
      {key, "a false start sk-" + key + "!", "a false start sk-[key]!"},
      {"aab", "aaaab aab aa", "aa[key] [key] aa"},
      {"", "no key ✓", "no key ✓"},
  };
  for (const Row& row : rows) {
    // kKey is 24 bytes long, so 23, 24 and 25 fall just around it; 1 splits it at every byte, and
    // 1000 feeds each text whole.
    for (size_t width : {1U, 2U, 3U, 5U, 7U, 23U, 24U, 25U, 1000U}) {
      const ReplyText reply = fed(row.whole, width, row.key);
      EXPECT_EQ(reply.text(), row.expected) << row.whole << " by " << width;
      // chars() adds up partial counts taken along the way; count_scalars counts the finished text
      // in one go and must agree.
      EXPECT_EQ(reply.chars(), count_scalars(row.expected)) << row.whole << " by " << width;
    }
  }
  // A text that ends with what could begin the key is saved only up to it.
  EXPECT_EQ(fed("ends with a", 1, "aab").savable(), "ends with ");
}

TEST(ReplyText, ASaveNeverHoldsTheStartOfTheKey) {
  ReplyText reply(kKey);
  // "sk-te" is the first five characters of the key, so savable stops before it while text() keeps
  // it.
  ASSERT_TRUE(reply.append("Planks: sk-te"));
  EXPECT_EQ(reply.savable(), "Planks: ");
  EXPECT_EQ(reply.text(), "Planks: sk-te");
  ASSERT_TRUE(reply.append("a"));  // no longer the key's start
  EXPECT_EQ(reply.savable(), "Planks: sk-tea");
  ASSERT_TRUE(reply.append(" s"));
  EXPECT_EQ(reply.savable(), "Planks: sk-tea ");
  // The "s" of the piece before and these 23 characters make up the whole key, which is replaced
  // across the join.
  ASSERT_TRUE(reply.append(std::string(kKey.substr(1))));
  EXPECT_EQ(reply.savable(), "Planks: sk-tea [key]");
}

TEST(ReplyText, APieceThatWouldPassTheCapIsNotKept) {
  ReplyText reply("");
  ASSERT_TRUE(reply.append(std::string(kLongestReplyBytes - 3, 'x')));
  // 4194301 bytes plus 4 would be one over the cap. The refused piece leaves the text as it was,
  // so 3 bytes still fit and fill it exactly.
  EXPECT_FALSE(reply.append("abcd"));
  EXPECT_EQ(reply.text().size(), kLongestReplyBytes - 3);
  EXPECT_TRUE(reply.append("abc"));
  EXPECT_EQ(reply.text().size(), kLongestReplyBytes);
  EXPECT_EQ(reply.chars(), kLongestReplyBytes);
}

}  // namespace
}  // namespace mor::ai
