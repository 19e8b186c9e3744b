/*
 * Checks name-based ids against known values and for their general form. The DNS namespace serves
 * as the shared starting point.
 */
#include <gtest/gtest.h>

#include "core/base/ids.h"

namespace mor {
namespace {

// 6ba7b810-9dad-11d1-80b4-00c04fd430c8, the DNS namespace of RFC 4122.
constexpr UuidBytes kDns = {0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x11, 0xd1,
                            0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};

TEST(UuidV5, MatchesKnownNameBasedIds) {
  struct Case {
    std::string name, id;
  };
  const Case cases[] = {
      {"python.org", "886313e1-3b8a-5372-9b90-0c9aee199e5d"},
      {"www.example.com", "2ed6657d-e927-568b-95e1-2665a8aea6a2"},
  };
  for (const auto& c : cases) EXPECT_EQ(uuid_v5(kDns, c.name), c.id) << c.name;
}

TEST(UuidV5, SetsVersionAndVariantAndDependsOnBothInputs) {
  std::string id = uuid_v5(kDns, "a");
  ASSERT_EQ(id.size(), 36u);
  // After two hyphens and twelve digits, position 14 holds the version. Position 19 opens the
  // fourth group and shows the variant.
  EXPECT_EQ(id[14], '5');
  EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
  EXPECT_EQ(id, uuid_v5(kDns, "a"));
  EXPECT_NE(id, uuid_v5(kDns, "b"));
  UuidBytes other = kDns;
  // Flipping one bit of the namespace is enough to require a different id.
  other[15] ^= 1;
  EXPECT_NE(id, uuid_v5(other, "a"));
}

}  // namespace
}  // namespace mor
