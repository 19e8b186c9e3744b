/*
 * Turns a connection's id, provider and typed address into a Destination, or refuses with the text
 * of the first check that fails. The address is parsed once, and the later checks work on the
 * parsed URL, not on the text. The host's reach comes before the scheme rule because plain http is
 * allowed or refused by it.
 */
#include "ai/destinations/build_destination.h"

#include <fmt/format.h>

#include "ai/destinations/address_class.h"
#include "ai/destinations/text_field.h"
#include "ai/url/web_url.h"
#include "core/base/text.h"

namespace mor::ai {

namespace {

std::unexpected<CoreError> refuse(std::string text) { return fail(CoreError::invalid(std::move(text))); }

// An http or https URL always has a host, so "that address names no host"
// cannot arise here. A refusal names the address as people write it.
Result<Reach> host_reach(const UrlHost& host) {
  // Names are judged by spelling alone, so a device on the local network that is addressed by name
  // counts as remote and needs https.
  if (const auto* domain = std::get_if<DomainHost>(&host))
    return domain->name == "localhost" ? Reach::ThisComputer : Reach::Remote;
  std::optional<Reach> reach;
  std::string shown;
  if (const auto* v4 = std::get_if<Ipv4Host>(&host)) {
    reach = classify_ipv4(v4->address);
    shown = serialize_ipv4(v4->address);
  } else {
    const Ipv6Address& v6 = std::get<Ipv6Host>(host).address;
    reach = classify_ipv6(v6);
    auto mapped = mapped_ipv4(v6);
    shown = mapped ? serialize_ipv4(*mapped) : serialize_ipv6(v6);
  }
  if (!reach) return refuse(fmt::format("{} is not an address something can be sent to", shown));
  return *reach;
}

std::string without_trailing_slashes(std::string text) {
  while (text.ends_with('/')) text.pop_back();
  return text;
}

}  // namespace

Result<Destination> build_destination(std::string_view connection_id, std::string_view provider_id,
                                      std::string_view address) {
  MOR_ASSIGN(std::string id, check_text_field("connection id", connection_id, 100));
  MOR_ASSIGN(std::string provider, check_text_field("provider name", provider_id, 50));
  if (provider.find('/') != std::string::npos) return refuse("a provider name has no '/'");
  auto url = parse_web_url(trim_white_space(address));
  if (!url) {
    if (url.error() == UrlRefusal::OtherScheme) return refuse("an address starts with https:// or http://");
    return refuse("that is not a web address");
  }
  if (url->has_username || url->has_password || url->has_query || url->has_fragment)
    return refuse("an address has no user name, password, '?' or '#' part");
  // A URL that names no port passes this check.
  if (url->port == 0) return refuse("port 0 is not a port");
  MOR_ASSIGN(Reach reach, host_reach(url->host));
  if (url->scheme == "http" && reach == Reach::Remote)
    return refuse("a remote address must use https: plain http is only for this computer or your local network");
  return Destination{std::move(id),
                     std::move(provider),
                     without_trailing_slashes(serialize_without_extras(*url)),
                     serialize_origin(*url),
                     false,
                     reach};
}

}  // namespace mor::ai
