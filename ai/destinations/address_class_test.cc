/*
 * Checks the address classes against tables of literal addresses. Each text is parsed as the host
 * of a URL first, so the classifiers get the same values that parse_web_url produces in use.
 */
#include "ai/destinations/address_class.h"

#include <gtest/gtest.h>

#include "ai/url/web_url.h"

namespace mor::ai {
namespace {

uint32_t v4(const char* dotted) {
  auto url = parse_web_url(std::string("http://") + dotted + "/");
  EXPECT_TRUE(url) << dotted;
  return std::get<Ipv4Host>(url->host).address;
}

// Brackets are required around an IPv6 host in a URL.
Ipv6Address v6(const char* text) {
  auto url = parse_web_url(std::string("http://[") + text + "]/");
  EXPECT_TRUE(url) << text;
  return std::get<Ipv6Host>(url->host).address;
}

constexpr std::optional<Reach> kRefused = std::nullopt;

TEST(AddressClass, Ipv4Blocks) {
  const std::pair<const char*, std::optional<Reach>> rows[] = {
      {"0.0.0.0", kRefused},
      {"0.255.1.1", kRefused},
      {"224.0.0.1", kRefused},
      {"239.255.255.255", kRefused},
      {"255.255.255.255", kRefused},
      {"127.0.0.1", Reach::ThisComputer},
      {"127.255.0.9", Reach::ThisComputer},
      {"10.0.0.1", Reach::LocalNetwork},
      {"172.16.0.1", Reach::LocalNetwork},
      {"172.31.255.255", Reach::LocalNetwork},
      {"172.15.0.1", Reach::Remote},
      {"172.32.0.1", Reach::Remote},
      {"192.168.0.1", Reach::LocalNetwork},
      {"192.169.0.1", Reach::Remote},
      {"169.254.1.1", Reach::LocalNetwork},
      {"100.64.0.1", Reach::Remote},
      {"240.0.0.1", Reach::Remote},
      {"255.255.255.254", Reach::Remote},
      {"8.8.8.8", Reach::Remote},
      {"223.255.255.255", Reach::Remote},
  };
  for (const auto& [address, reach] : rows) EXPECT_EQ(classify_ipv4(v4(address)), reach) << address;
}

TEST(AddressClass, Ipv6Blocks) {
  const std::pair<const char*, std::optional<Reach>> rows[] = {
      {"::ffff:127.0.0.1", Reach::ThisComputer},
      {"::ffff:192.168.0.1", Reach::LocalNetwork},
      {"::ffff:8.8.8.8", Reach::Remote},
      {"::ffff:0.0.0.0", kRefused},
      {"::ffff:224.0.0.1", kRefused},
      {"::", kRefused},
      {"ff00::", kRefused},
      {"ff02::1", kRefused},
      {"::1", Reach::ThisComputer},
      {"fc00::1", Reach::LocalNetwork},
      {"fdff:1::1", Reach::LocalNetwork},
      {"fe80::1", Reach::LocalNetwork},
      {"febf::1", Reach::LocalNetwork},
      {"fec0::1", Reach::Remote},
      {"::127.0.0.1", Reach::Remote},
      {"2001:db8::1", Reach::Remote},
      {"::2", Reach::Remote},
      {"feff::1", Reach::Remote},
  };
  for (const auto& [address, reach] : rows) EXPECT_EQ(classify_ipv6(v6(address)), reach) << address;
}

}  // namespace
}  // namespace mor::ai
