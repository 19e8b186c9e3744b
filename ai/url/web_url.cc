/*
 * Takes a URL apart from left to right: scheme, authority, path, then whether a query or fragment
 * follows. The text is cleaned and decoded to code points first, so the later indexes refer to
 * that cleaned text. The authority is split at its last '@' and at the port's colon, and the host
 * goes through percent-decoding and IDNA before it is tested for being IPv4. User name, password,
 * query and fragment leave only flags in the result, and the serialisers build their text from the
 * parsed parts.
 */
#include "ai/url/web_url.h"

#include <fmt/format.h>

#include "ai/url/domain_to_ascii.h"
#include "ai/url/path_segments.h"
#include "core/base/text.h"

namespace mor::ai {

namespace {

constexpr size_t kNone = std::u32string_view::npos;

bool is_ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_scheme_char(char32_t c) { return is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.'; }
bool ends_authority(char32_t c) { return c == '/' || c == '\\' || c == '?' || c == '#'; }

// Leading and trailing C0 controls and spaces go, and tabs and newlines anywhere.
std::u32string cleaned(std::string_view input) {
  std::vector<char32_t> all = utf8_decode(input);
  size_t begin = 0;
  size_t end = all.size();
  while (begin < end && all[begin] <= 0x20) ++begin;
  while (end > begin && all[end - 1] <= 0x20) --end;
  std::u32string out;
  out.reserve(end - begin);
  for (size_t i = begin; i < end; ++i)
    if (all[i] != '\t' && all[i] != '\n' && all[i] != '\r') out += all[i];
  return out;
}

std::string utf8_of(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) out += utf8_encode(c);
  return out;
}

// This is checked on the finished ASCII name, because percent-decoding can bring out characters
// that the authority split never saw, such as "/" from "%2F".
bool is_forbidden_in_domain(char c) {
  auto byte = static_cast<unsigned char>(c);
  if (byte <= 0x20 || byte == 0x7F) return true;
  switch (c) {
    case '#':
    case '%':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|': return true;
    default: return false;
  }
}

std::optional<UrlHost> parse_host(std::u32string_view text) {
  // The text must not be empty; parse_web_url refuses an empty host before it calls this.
  if (text.front() == '[') {
    if (text.size() < 2 || text.back() != ']') return std::nullopt;
    auto address = parse_ipv6_host(text.substr(1, text.size() - 2));
    if (!address) return std::nullopt;
    return Ipv6Host{*address};
  }
  auto ascii = domain_to_ascii(percent_decode(utf8_of(text)));
  if (!ascii) return std::nullopt;
  for (char c : *ascii)
    if (is_forbidden_in_domain(c)) return std::nullopt;
  if (ends_in_a_number(*ascii)) {
    auto address = parse_ipv4_host(*ascii);
    if (!address) return std::nullopt;
    return Ipv4Host{*address};
  }
  return DomainHost{std::move(*ascii)};
}

// Digits only; an empty text is no port. Values above 65535 fail.
std::optional<std::optional<uint16_t>> parse_port(std::u32string_view text) {
  if (text.empty()) return std::optional<uint16_t>();
  uint32_t value = 0;
  for (char32_t c : text) {
    if (!is_ascii_digit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
    // Checking after each digit keeps the value small enough that the next step cannot overflow,
    // however many digits follow. Leading zeros do no harm: "08080" is 8080.
    if (value > 65535) return std::nullopt;
  }
  return std::optional<uint16_t>(static_cast<uint16_t>(value));
}

uint16_t default_port(std::string_view scheme) { return scheme == "https" ? 443 : 80; }

}  // namespace

std::expected<WebUrl, UrlRefusal> parse_web_url(std::string_view input) {
  const std::u32string text = cleaned(input);
  const std::u32string_view all(text);
  const size_t n = all.size();
  if (n == 0 || !is_ascii_alpha(all[0])) return std::unexpected(UrlRefusal::NotAUrl);
  size_t scheme_end = 1;
  while (scheme_end < n && is_scheme_char(all[scheme_end])) ++scheme_end;
  if (scheme_end == n || all[scheme_end] != ':') return std::unexpected(UrlRefusal::NotAUrl);
  WebUrl url;
  // Setting bit 0x20 makes an ASCII letter lower case; digits, '+', '-' and '.' are kept as they
  // are.
  for (char32_t c : all.substr(0, scheme_end)) url.scheme += static_cast<char>(is_ascii_alpha(c) ? (c | 0x20) : c);
  if (url.scheme != "http" && url.scheme != "https") return std::unexpected(UrlRefusal::OtherScheme);

  // There may be no slash at all, so "http:example.com" has the host example.com.
  size_t at = scheme_end + 1;
  while (at < n && (all[at] == '/' || all[at] == '\\')) ++at;
  size_t authority_end = at;
  while (authority_end < n && !ends_authority(all[authority_end])) ++authority_end;
  const std::u32string_view authority = all.substr(at, authority_end - at);

  // The last '@' ends the user name and password; the first ':' before it divides them.
  std::u32string_view host_and_port = authority;
  if (size_t last_at = authority.rfind('@'); last_at != kNone) {
    std::u32string_view userinfo = authority.substr(0, last_at);
    size_t colon = userinfo.find(':');
    // With no colon the whole text is the user name, and kNone is not 0, so "u@" counts. In ":p@"
    // the colon stands at 0 and there is a password without a user name.
    url.has_username = !userinfo.empty() && colon != 0;
    url.has_password = colon != kNone && colon + 1 < userinfo.size();
    host_and_port = authority.substr(last_at + 1);
  }
  size_t port_colon = kNone;
  // Colons between brackets belong to an IPv6 address, so the first one outside them starts the
  // port.
  bool in_brackets = false;
  for (size_t i = 0; i < host_and_port.size() && port_colon == kNone; ++i) {
    if (host_and_port[i] == '[')
      in_brackets = true;
    else if (host_and_port[i] == ']')
      in_brackets = false;
    else if (host_and_port[i] == ':' && !in_brackets)
      port_colon = i;
  }
  // Without a port colon the count is npos, which takes the whole text.
  const std::u32string_view host_text = host_and_port.substr(0, port_colon);
  if (host_text.empty()) return std::unexpected(UrlRefusal::NotAUrl);
  auto host = parse_host(host_text);
  if (!host) return std::unexpected(UrlRefusal::NotAUrl);
  url.host = std::move(*host);
  if (port_colon != kNone) {
    auto port = parse_port(host_and_port.substr(port_colon + 1));
    if (!port) return std::unexpected(UrlRefusal::NotAUrl);
    if (*port && **port != default_port(url.scheme)) url.port = *port;
  }

  // The path starts where the authority ended, which may already be a '?' or '#'; it is then empty
  // and becomes "/".
  size_t path_end = authority_end;
  while (path_end < n && all[path_end] != '?' && all[path_end] != '#') ++path_end;
  url.path = special_url_path(all.substr(authority_end, path_end - authority_end));
  url.has_query = path_end < n && all[path_end] == '?';
  // The search starts at the end of the path, so a '#' after a query is found too. In "#a?b" the
  // path ends at '#', so the '?' is part of the fragment and no query is reported.
  url.has_fragment = all.find('#', path_end) != kNone;
  return url;
}

std::string serialize_host(const UrlHost& host) {
  if (const auto* domain = std::get_if<DomainHost>(&host)) return domain->name;
  if (const auto* v4 = std::get_if<Ipv4Host>(&host)) return serialize_ipv4(v4->address);
  return "[" + serialize_ipv6(std::get<Ipv6Host>(host).address) + "]";
}

std::string serialize_origin(const WebUrl& url) {
  std::string out = url.scheme + "://" + serialize_host(url.host);
  if (url.port) out += fmt::format(":{}", *url.port);
  return out;
}

std::string serialize_without_extras(const WebUrl& url) { return serialize_origin(url) + url.path; }

}  // namespace mor::ai
