// The URL Standard's IP-address hosts: IPv4 in all its number forms
// ("127.1", "0x7f.0.0.1", "2130706433", "0177.0.0.1"), IPv6 with "::"
// compression and an embedded dotted IPv4 tail, and their serialisations.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mor::ai {

using Ipv6Address = std::array<uint16_t, 8>;

// The IPv4 parser over an ASCII host that ends in a number; none is failure.
std::optional<uint32_t> parse_ipv4_host(std::string_view host);
// Whether the host's last label is a number, so that it must parse as IPv4.
bool ends_in_a_number(std::string_view host);
// The IPv6 parser over the text between the brackets.
std::optional<Ipv6Address> parse_ipv6_host(std::u32string_view text);

std::string serialize_ipv4(uint32_t address);
// Lower-case hex pieces, the first longest run of two or more zero pieces as "::"; no brackets.
std::string serialize_ipv6(const Ipv6Address& address);

}  // namespace mor::ai
