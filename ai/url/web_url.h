// Absolute http and https URLs by the URL Standard's basic URL parser (no
// base URL), as far as a provider's address needs it: the input trimmed of
// C0 controls and spaces and cleared of tabs and newlines; "\" as "/"; any
// run of slashes after the scheme; the last "@" of the authority ending its
// user name and password; a host that is a domain through IDNA, an IPv4
// address in any of its number forms, or a bracketed IPv6 address; a port
// with its scheme's default dropped; the path with its "." and ".." segments
// (percent-encoded ones too) resolved and percent-encoded as Node's URL does;
// whether a query or a fragment follows. Any other scheme is not parsed
// further. Nothing is looked up on the network.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "ai/url/ip_hosts.h"

namespace mor::ai {

struct DomainHost {
  std::string name;  // ASCII, lower case
  bool operator==(const DomainHost&) const = default;
};
struct Ipv4Host {
  uint32_t address = 0;
  bool operator==(const Ipv4Host&) const = default;
};
struct Ipv6Host {
  Ipv6Address address{};
  bool operator==(const Ipv6Host&) const = default;
};
using UrlHost = std::variant<DomainHost, Ipv4Host, Ipv6Host>;

struct WebUrl {
  std::string scheme;  // "http" or "https"
  bool has_username = false;
  bool has_password = false;
  UrlHost host;
  std::optional<uint16_t> port;  // none for the scheme's default
  std::string path;              // serialised: "/" and the segments
  bool has_query = false;        // even an empty one after "?"
  bool has_fragment = false;     // even an empty one after "#"
};

enum class UrlRefusal {
  NotAUrl,      // not an absolute URL at all
  OtherScheme,  // an absolute URL whose scheme is neither http nor https
};

std::expected<WebUrl, UrlRefusal> parse_web_url(std::string_view input);

// A domain as it is, IPv4 dotted, IPv6 compressed in brackets.
std::string serialize_host(const UrlHost& host);
// scheme "://" host, and ":" port when it is not the default.
std::string serialize_origin(const WebUrl& url);
// The origin followed by the path; what the whole URL serialises to when it
// has no user name, password, query or fragment.
std::string serialize_without_extras(const WebUrl& url);

}  // namespace mor::ai
