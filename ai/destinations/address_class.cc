/*
 * Sorts an address by where it leads, with no value for one that is refused. IPv4 runs through a
 * table in which the first matching block wins, and IPv6 is tested by masks on its 16-bit groups.
 * An IPv4-mapped address goes to the IPv4 table first, so both spellings get the same answer. What
 * no test catches is remote.
 */
#include "ai/destinations/address_class.h"

namespace mor::ai {

namespace {

struct Ipv4Block {
  uint32_t network;
  int prefix_bits;
  std::optional<Reach> reach;
};

constexpr uint32_t v4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a << 24 | b << 16 | c << 8 | d; }

constexpr Ipv4Block kIpv4Blocks[] = {
    {v4(0, 0, 0, 0), 8, std::nullopt},
    {v4(224, 0, 0, 0), 4, std::nullopt},
    {v4(255, 255, 255, 255), 32, std::nullopt},
    {v4(127, 0, 0, 0), 8, Reach::ThisComputer},
    {v4(10, 0, 0, 0), 8, Reach::LocalNetwork},
    {v4(172, 16, 0, 0), 12, Reach::LocalNetwork},
    {v4(192, 168, 0, 0), 16, Reach::LocalNetwork},
    {v4(169, 254, 0, 0), 16, Reach::LocalNetwork},
};

bool in_block(uint32_t address, const Ipv4Block& block) {
  uint32_t mask = block.prefix_bits == 0 ? 0 : ~uint32_t{0} << (32 - block.prefix_bits);
  return (address & mask) == block.network;
}

}  // namespace

std::optional<Reach> classify_ipv4(uint32_t address) {
  for (const Ipv4Block& block : kIpv4Blocks)
    if (in_block(address, block)) return block.reach;
  return Reach::Remote;
}

std::optional<uint32_t> mapped_ipv4(const Ipv6Address& address) {
  for (size_t i = 0; i < 5; ++i)
    if (address[i] != 0) return std::nullopt;
  if (address[5] != 0xFFFF) return std::nullopt;
  // Groups 0x0A00 and 0x0005 give 0x0A000005, which is 10.0.0.5.
  return uint32_t{address[6]} << 16 | address[7];
}

std::optional<Reach> classify_ipv6(const Ipv6Address& address) {
  if (auto v4 = mapped_ipv4(address)) return classify_ipv4(*v4);
  const Ipv6Address unspecified{};
  const Ipv6Address loopback{0, 0, 0, 0, 0, 0, 0, 1};
  if (address == unspecified) return std::nullopt;
  if ((address[0] & 0xFF00) == 0xFF00) return std::nullopt;
  if (address == loopback) return Reach::ThisComputer;
  if ((address[0] & 0xFE00) == 0xFC00) return Reach::LocalNetwork;
  if ((address[0] & 0xFFC0) == 0xFE80) return Reach::LocalNetwork;
  return Reach::Remote;
}

}  // namespace mor::ai
