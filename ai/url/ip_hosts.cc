/*
 * Reads and writes IP addresses as numbers, apart from any URL around them. For a host without
 * brackets, ends_in_a_number decides whether parse_ipv4_host must succeed; both split the host at
 * its dots and read a part with the same number parser. The IPv6 parser fills eight 16-bit pieces
 * from the left and moves those after "::" to the end once the text is read. The serialisers give
 * one spelling for an address, however it was written.
 */
#include "ai/url/ip_hosts.h"

#include <fmt/format.h>

#include <vector>

namespace mor::ai {

namespace {

// Numbers above this are out of range for any part; parsing stops growing there.
constexpr uint64_t kBeyondIpv4 = uint64_t{1} << 33;

// A digit that the radix does not have gives -1, so '9' under radix 8 makes "09" fail as a number.
int digit_value(char c, int radix) {
  int value = -1;
  if (c >= '0' && c <= '9')
    value = c - '0';
  else if (c >= 'a' && c <= 'f')
    value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    value = c - 'A' + 10;
  return value < radix ? value : -1;
}

// The IPv4 number parser: "0x" hex, a leading "0" octal, else decimal; an
// empty part after its prefix is 0. Values saturate above any valid part.
std::optional<uint64_t> parse_ipv4_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int radix = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    radix = 16;
  } else if (text.size() >= 2 && text[0] == '0') {
    text.remove_prefix(1);
    radix = 8;
  }
  uint64_t value = 0;
  for (char c : text) {
    int digit = digit_value(c, radix);
    if (digit < 0) return std::nullopt;
    // The value is at most 2^33 before the step, so times 16 plus 15 cannot overflow 64 bits. The
    // loop goes on after saturating, as a later character may still be no digit and must fail.
    value = std::min(value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit), kBeyondIpv4);
  }
  return value;
}

std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t from = 0;
  for (;;) {
    // An empty text gives one empty part and "1." gives "1" and "", so the result has at least one
    // part and callers may use back().
    size_t dot = text.find('.', from);
    parts.push_back(text.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from));
    if (dot == std::string_view::npos) return parts;
    from = dot + 1;
  }
}

bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_ascii_hex(char32_t c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Call this after is_ascii_hex has accepted the character: the cast to char would cut a larger
// code point down to something that may look like a digit.
int hex_value(char32_t c) { return digit_value(static_cast<char>(c), 16); }

}  // namespace

bool ends_in_a_number(std::string_view host) {
  auto parts = split_dots(host);
  // One dot at the end is allowed, so "1.2.3.4." still counts as a number.
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  // Digits alone count even when they are no valid number: "foo.09" is true here and then fails in
  // parse_ipv4_host, so it is refused and not taken for a domain.
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parse_ipv4_number(last).has_value();
}

std::optional<uint32_t> parse_ipv4_host(std::string_view host) {
  auto parts = split_dots(host);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<uint64_t> numbers;
  for (std::string_view part : parts) {
    auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  for (size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::nullopt;
  const size_t leading = numbers.size() - 1;
  // The last number fills the bytes that the earlier ones leave. In "127.1" one number leads, so
  // the last must be below 2^24; alone it may reach 2^32 - 1, and as the fourth it must be below
  // 256.
  if (numbers.back() >= (uint64_t{1} << (8 * (4 - leading)))) return std::nullopt;
  uint64_t address = numbers.back();
  // For "127.1" this adds 127 << 24 to 1, which gives 0x7F000001, or 127.0.0.1.
  for (size_t i = 0; i < leading; ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<uint32_t>(address);
}

std::optional<Ipv6Address> parse_ipv6_host(std::u32string_view text) {
  Ipv6Address address{};
  size_t piece = 0;
  std::optional<size_t> compress;
  size_t at = 0;
  auto c = [&](size_t i) -> char32_t { return i < text.size() ? text[i] : 0; };
  const auto end = text.size();
  if (at < end && c(at) == ':') {
    if (c(at + 1) != ':') return std::nullopt;
    at += 2;
    // The "::" takes one zero piece at once, and compress is the index of the piece after it.
    compress = ++piece;
  }
  while (at < end) {
    if (piece == 8) return std::nullopt;
    if (c(at) == ':') {
      if (compress) return std::nullopt;
      ++at;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    size_t length = 0;
    while (length < 4 && at < end && is_ascii_hex(c(at))) {
      value = value * 16 + static_cast<unsigned>(hex_value(c(at)));
      ++at;
      ++length;
    }
    if (at < end && c(at) == '.') {
      // A dotted IPv4 tail fills the last two pieces.
      if (length == 0) return std::nullopt;
      // The digits just read as hex are read again as decimal, from the first of them.
      at -= length;
      // The tail needs two pieces, so it may start at piece 6 at the latest.
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at < end) {
        std::optional<unsigned> part;
        if (numbers_seen > 0) {
          if (c(at) == '.' && numbers_seen < 4)
            ++at;
          else
            return std::nullopt;
        }
        if (at >= end || !is_ascii_digit(c(at))) return std::nullopt;
        while (at < end && is_ascii_digit(c(at))) {
          auto digit = static_cast<unsigned>(c(at) - '0');
          if (!part)
            part = digit;
          else if (*part == 0)
            return std::nullopt;
          else
            part = *part * 10 + digit;
          if (*part > 255) return std::nullopt;
          ++at;
        }
        address[piece] = static_cast<uint16_t>(address[piece] * 0x100 + *part);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at < end && c(at) == ':') {
      ++at;
      // A single colon may not end the address; in "1::" the second colon is still to come, so
      // that passes.
      if (at >= end) return std::nullopt;
    } else if (at < end) {
      return std::nullopt;
    }
    address[piece] = static_cast<uint16_t>(value);
    ++piece;
  }
  if (compress) {
    // The pieces read after "::" move to the end, the last one first. In "1::2", compress is 2 and
    // piece is 3, so one swap puts the 2 from index 2 into index 7 and leaves zeros between.
    size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv4(uint32_t address) {
  return fmt::format("{}.{}.{}.{}", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF, address & 0xFF);
}

std::string serialize_ipv6(const Ipv6Address& address) {
  // The first longest run of zero pieces, when it is two or more long.
  std::optional<size_t> compress;
  // Starting at 1 keeps a lone zero piece as "0", and the strict comparison below lets the first
  // of two equal runs win.
  size_t best = 1;
  for (size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    size_t run_end = i;
    while (run_end < 8 && address[run_end] == 0) ++run_end;
    if (run_end - i > best) {
      best = run_end - i;
      compress = i;
    }
    i = run_end;
  }
  std::string out;
  bool ignore_zero = false;
  for (size_t i = 0; i < 8; ++i) {
    if (ignore_zero && address[i] == 0) continue;
    ignore_zero = false;
    if (compress == i) {
      // After an earlier piece its own ':' is already written, so one more makes "::"; at the
      // start both are needed.
      out += i == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    out += fmt::format("{:x}", address[i]);
    if (i != 7) out += ':';
  }
  return out;
}

}  // namespace mor::ai
