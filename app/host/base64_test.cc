/*
 * Pins the codec in both directions on known pairs, then the texts the decoder must refuse.
 */
#include "app/host/base64.h"

#include <gtest/gtest.h>

namespace mor::app {
namespace {

TEST(Base64, RoundTripsTheStandardVectors) {
  // The last pair starts with a zero byte, hence the explicit length, and its text uses both '/'
  // and '+'.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\0\xff\xfe", 3), "AP/+"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(encode_base64(bytes), text);
    EXPECT_EQ(decode_base64(text), bytes) << text;
  }
}

TEST(Base64, RefusesAnythingButWholePaddedGroups) {
  for (std::string text : {"Zg", "Zg=", "Zm9", "Z===", "====", "Zg==Zg==", "Z=g=", "Zm9v\n", " Zm9v", "Zm-v", "Zm_v",
                           "Zm9v====", "Zm9*"})
    EXPECT_FALSE(decode_base64(text)) << text;
}

}  // namespace
}  // namespace mor::app
