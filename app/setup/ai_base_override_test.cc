/*
 * Runs the override check against made-up environments, so the real process environment plays no
 * part. The cases cover the three outcomes: an address taken, a refusal with its exact text, and a
 * variable that is ignored. The UTF-8 check that usable_env_text relies on is tested here as well.
 */
#include "app/setup/ai_base_override.h"

#include <gtest/gtest.h>

#include <map>

#include "app/setup/env_text.h"

namespace mor::app {
namespace {

// Builds a lookup that knows a single variable; other names read as unset. The value is captured
// by copy, so the lookup may outlive the argument.
EnvLookup env_with(std::optional<std::string> base_url) {
  return [base_url](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "MOR_AI_BASE_URL") return base_url;
    return std::nullopt;
  };
}

TEST(AiBaseOverride, AcceptsOnlyTheLoopbackPrefixWithAPort) {
  // An ordinary port and both ends of the range.
  for (std::string value : {"http://127.0.0.1:8080", "http://127.0.0.1:65535", "http://127.0.0.1:1"}) {
    auto got = ai_base_override(true, env_with(value));
    ASSERT_TRUE(got) << value;
    EXPECT_EQ(*got, value);
  }
  // Near misses, one rule at a time: a zero or zero-led port, 65536 just past the range, digits
  // too many for the length limit, a path or slash after the port, another host or scheme, no
  // port, capitals in the prefix, and stray spaces, signs, letters or a line feed.
  for (std::string value : {
           "http://127.0.0.1:0", "http://127.0.0.1:08080", "http://127.0.0.1:65536", "http://127.0.0.1:999999",
           "http://127.0.0.1:99999999999999999999", "http://127.0.0.1:8080/", "http://127.0.0.1:8080/v1",
           "http://localhost:8080", "http://127.0.0.2:8080", "http://[::1]:8080", "https://127.0.0.1:8080",
           "http://127.0.0.1:", "HTTP://127.0.0.1:8080", " http://127.0.0.1:8080", "http://127.0.0.1:8080 ",
           "http://127.0.0.1:+80", "http://127.0.0.1:80a", "http://127.0.0.1:8080\n"}) {
    auto got = ai_base_override(true, env_with(value));
    ASSERT_FALSE(got) << value;
    EXPECT_EQ(got.error(), stand_in_refusal(value));
  }
}

TEST(AiBaseOverride, TheRefusalShowsTheFormAndTheValue) {
  EXPECT_EQ(ai_base_override(true, env_with("https://api.example.com")).error(),
            "a stand-in provider is http://127.0.0.1:<port> and nothing else, not 'https://api.example.com'");
  // The prefix length is where the port begins in the text.
  EXPECT_EQ(kStandInPrefix.size(), 17u);
}

TEST(AiBaseOverride, IsIgnoredWithoutADataFolderOrAUsableValue) {
  struct Case {
    bool data_dir;
    std::optional<std::string> value;
  };
  // Without a data folder even a malformed address is no error. With one, an unset, empty or
  // non-UTF-8 value counts as absent, so the byte FF does not lead to a refusal.
  const Case cases[] = {
      {false, "not a url at all"}, {false, "http://127.0.0.1:8080"}, {true, std::nullopt},
      {true, ""},                  {true, "http://127.0.0.1:80\xff"},
  };
  for (const auto& c : cases) {
    auto got = ai_base_override(c.data_dir, env_with(c.value));
    // The outer result must be a success and the inner optional empty; a refusal would fail at
    // this line.
    ASSERT_TRUE(got) << c.value.value_or("(unset)");
    EXPECT_FALSE(got->has_value()) << c.value.value_or("(unset)");
  }
}

TEST(EnvText, Utf8Validity) {
  // The invalid rows are a byte that can never lead, a sequence cut short, overlong forms of "/"
  // in two and three bytes, the surrogate U+D800, and U+110000, one past the last code point.
  const std::map<std::string, bool> cases = {
      {"plain", true},        {"caf\xc3\xa9", true},      {"\xe2\x80\x94", true},  {"\xf0\x9f\x98\x80", true},
      {"\xff", false},        {"\xc3", false},            {"\xc0\xaf", false},     {"\xe0\x80\xaf", false},
      {"\xed\xa0\x80", false}, {"\xf4\x90\x80\x80", false}, {"\xe2\x80", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(is_valid_utf8(text), valid) << ::testing::PrintToString(text);
}

}  // namespace
}  // namespace mor::app
