// A special URL's domain host: percent-decoded, read as UTF-8 (bytes that are
// not become U+FFFD), then IDNA's UTS #46 ToASCII through ICU with
// CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength off and CheckBidi,
// CheckJoiners and nontransitional processing on, as the URL Standard asks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mor::ai {

// The bytes of the text with each "%" and two hex digits turned into that byte.
std::string percent_decode(std::string_view text);

// The ASCII domain, or none when IDNA refuses it or it comes out empty.
std::optional<std::string> domain_to_ascii(std::string_view utf8_domain);

}  // namespace mor::ai
