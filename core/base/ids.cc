/*
 * Makes UUIDs as text in two ways. Version 7 puts the time in front and fills the rest with random
 * bytes; version 5 hashes a namespace and a name, so equal input gives an equal id. Both overwrite
 * the version and variant bits last and share one formatter.
 */
#include "core/base/ids.h"

#include <openssl/rand.h>
#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <random>

#include "core/base/clock.h"

namespace mor {

namespace {
void random_bytes(unsigned char* out, size_t n) {
  if (RAND_bytes(out, static_cast<int>(n)) == 1) return;
  // The system source failed: fall back to the C++ device rather than emit a fixed id.
  std::random_device rd;
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(rd());
}

std::string format_uuid(const std::array<unsigned char, 16>& b) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (size_t i = 0; i < 16; ++i) {
    // Hyphens before these bytes give groups of 8, 4, 4, 4 and 12 digits, 36 characters in all.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(hex[b[i] >> 4]);
    out.push_back(hex[b[i] & 0xF]);
  }
  return out;
}
}  // namespace

std::string uuid_v7_at(int64_t unix_ms) {
  std::array<unsigned char, 16> b{};
  uint64_t ms = static_cast<uint64_t>(unix_ms);
  // The low 48 bits of the time, highest byte first, so that ids sort as text in time order. Ids
  // of the same millisecond are ordered by their random part.
  for (int i = 0; i < 6; ++i) b[i] = static_cast<unsigned char>(ms >> (8 * (5 - i)));
  random_bytes(b.data() + 6, 10);
  b[6] = static_cast<unsigned char>(0x70 | (b[6] & 0x0F));  // version 7
  b[8] = static_cast<unsigned char>(0x80 | (b[8] & 0x3F));  // RFC 4122 variant
  return format_uuid(b);
}

std::string new_uuid_v7() { return uuid_v7_at(now_ms()); }

std::string uuid_v5(const UuidBytes& name_space, std::string_view name) {
  std::string input(reinterpret_cast<const char*>(name_space.data()), name_space.size());
  input.append(name);
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int digest_len = 0;
  EVP_Digest(input.data(), input.size(), digest.data(), &digest_len, EVP_sha1(), nullptr);
  std::array<unsigned char, 16> b{};
  // SHA-1 yields 20 bytes; the last four are dropped.
  std::memcpy(b.data(), digest.data(), b.size());
  b[6] = static_cast<unsigned char>(0x50 | (b[6] & 0x0F));  // version 5
  b[8] = static_cast<unsigned char>(0x80 | (b[8] & 0x3F));  // RFC 4122 variant
  return format_uuid(b);
}

}  // namespace mor
