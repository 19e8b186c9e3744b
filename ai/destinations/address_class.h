// Where a literal host address leads, tested in this order (none: refused):
//
//   IPv4 0.0.0.0/8, 224.0.0.0/4 (multicast), 255.255.255.255    refused
//   IPv4 127.0.0.0/8                                             this computer
//   IPv4 10/8, 172.16/12, 192.168/16, 169.254/16                 local network
//   any other IPv4 (100.64/10 and 240/4 included)                remote
//   IPv6 ::ffff:a.b.c.d (IPv4-mapped)                            as that IPv4 address
//   IPv6 ::, ff00::/8 (multicast)                                refused
//   IPv6 ::1                                                     this computer
//   IPv6 fc00::/7 (unique local), fe80::/10 (link local)         local network
//   any other IPv6 (IPv4-compatible ::a.b.c.d included)          remote
#pragma once

#include <cstdint>
#include <optional>

#include "ai/url/ip_hosts.h"
#include "core/records/reach.h"

namespace mor::ai {

std::optional<Reach> classify_ipv4(uint32_t address);
std::optional<Reach> classify_ipv6(const Ipv6Address& address);

// The IPv4 address inside an IPv4-mapped IPv6 address.
std::optional<uint32_t> mapped_ipv4(const Ipv6Address& address);

}  // namespace mor::ai
