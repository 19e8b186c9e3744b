/*
 * Runs parse_web_url over three tables: what an accepted input serialises to, which of the four
 * flags it sets, and which refusal a bad input gets. The input is added to each check's message,
 * so a failure names its row. No row needs the network.
 */
#include "ai/url/web_url.h"

#include <gtest/gtest.h>

namespace mor::ai {
namespace {

// What the parser makes of a few inputs that each exercise one rule; the
// generated corpus compared against Node's URL covers the rest.
TEST(WebUrl, SerialisesAsTheUrlStandardDoes) {
  const std::pair<std::string, std::string> cases[] = {
      {"HTTP://Example.COM", "http://example.com/"},
      {"http:example.com", "http://example.com/"},
      {"https:\\\\\\example.com\\a\\b", "https://example.com/a/b"},
      {" \x01http://exa\tmple.com/\n ", "http://example.com/"},
      {"http://0x7f.1:08080/", "http://127.0.0.1:8080/"},
      {"http://0177.0.0.1", "http://127.0.0.1/"},
      {"http://2130706433", "http://127.0.0.1/"},
      {"http://%31%32%37.0.0.1", "http://127.0.0.1/"},
      {"http://[0:0:0:0:0:0:0:1]", "http://[::1]/"},
      {"http://[1:0:0:2:0:0:0:3]", "http://[1:0:0:2::3]/"},
      {"http://[::ffff:1.2.3.4]", "http://[::ffff:102:304]/"},
      {"https://h:443/a/%2e%2E/b/./c/..", "https://h/b/"},
      {"http://h/a b/\xc3\xa4/{}`\"", "http://h/a%20b/%C3%A4/%7B%7D%60%22"},
      {"http://h/a^b|c", "http://h/a^b|c"},
      {"http://m\xc3\xbcnchen.example/", "http://xn--mnchen-3ya.example/"},
  };
  for (const auto& [input, href] : cases) {
    auto url = parse_web_url(input);
    // This must come before the URL is read, as an expected without a value may not be
    // dereferenced; it also ends the test at the first row that fails.
    ASSERT_TRUE(url) << input;
    EXPECT_EQ(serialize_without_extras(*url), href) << input;
  }
}

TEST(WebUrl, UserInfoQueryAndFragmentAreSeen) {
  struct Case {
    std::string input;
    bool username, password, query, fragment;
  };
  // An empty user info, as in "@h" or ":@h", sets no flag. In "@@h" the last '@' is the divider,
  // so the first one is the user name, and in "u:p@x@h" the password is "p@x".
  const Case cases[] = {
      {"http://h/", false, false, false, false},     {"http://@h/", false, false, false, false},
      {"http://:@h/", false, false, false, false},   {"http://@@h/", true, false, false, false},
      {"http://u@h/", true, false, false, false},    {"http://:p@h/", false, true, false, false},
      {"http://u:p@x@h/", true, true, false, false}, {"http://h/?", false, false, true, false},
      {"http://h/#", false, false, false, true},     {"http://h/?a#b", false, false, true, true},
      {"http://h/#a?b", false, false, false, true},
  };
  for (const Case& c : cases) {
    auto url = parse_web_url(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->has_username, c.username) << c.input;
    EXPECT_EQ(url->has_password, c.password) << c.input;
    EXPECT_EQ(url->has_query, c.query) << c.input;
    EXPECT_EQ(url->has_fragment, c.fragment) << c.input;
  }
}

TEST(WebUrl, WhatIsNotAWebAddress) {
  // "localhost:1234" is refused for its scheme, since the text before the colon reads as one.
  // "%zz" cannot be decoded, and the '%' that stays is forbidden in a domain. The bytes c2 ad are
  // a soft hyphen, which IDNA maps to nothing, so the host comes out empty. "foo.09" ends in
  // digits but is not valid IPv4.
  const std::pair<std::string, UrlRefusal> cases[] = {
      {"", UrlRefusal::NotAUrl},
      {"example.com", UrlRefusal::NotAUrl},
      {"1http://h", UrlRefusal::NotAUrl},
      {"http://", UrlRefusal::NotAUrl},
      {"http://u@/", UrlRefusal::NotAUrl},
      {"http://:80/", UrlRefusal::NotAUrl},
      {"http://h:99999/", UrlRefusal::NotAUrl},
      {"http://[1::2::3]/", UrlRefusal::NotAUrl},
      {"http://[::1%25eth0]/", UrlRefusal::NotAUrl},
      {"http://256.0.0.1/", UrlRefusal::NotAUrl},
      {"http://foo.09/", UrlRefusal::NotAUrl},
      {"http://xn--a/", UrlRefusal::NotAUrl},
      {"http://%zz/", UrlRefusal::NotAUrl},
      {"http://a<b/", UrlRefusal::NotAUrl},
      {"http://\xc2\xad/", UrlRefusal::NotAUrl},
      {"localhost:1234", UrlRefusal::OtherScheme},
      {"file:///etc/passwd", UrlRefusal::OtherScheme},
      {"ws://h/", UrlRefusal::OtherScheme},
  };
  for (const auto& [input, refusal] : cases) {
    auto url = parse_web_url(input);
    ASSERT_FALSE(url) << input;
    EXPECT_EQ(url.error(), refusal) << input;
  }
}

}  // namespace
}  // namespace mor::ai
