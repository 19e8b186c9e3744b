/*
 * Computes SHA-256 digests through an OpenSSL context hidden in State. The constructor starts the
 * digest, update() feeds it and finish() ends it, while sha256_hex() runs the whole sequence for
 * one text.
 */
#include "core/base/hash.h"

#include <openssl/evp.h>

namespace mor {

struct Sha256::State {
  EVP_MD_CTX* ctx = nullptr;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr);
}

// Defined here, where State is complete, because the unique_ptr member needs its full type to
// delete it.
Sha256::~Sha256() { EVP_MD_CTX_free(state_->ctx); }

void Sha256::update(const void* data, size_t n) { EVP_DigestUpdate(state_->ctx, data, n); }

std::array<unsigned char, 32> Sha256::finish() {
  std::array<unsigned char, 32> out{};
  unsigned int len = 0;
  EVP_DigestFinal_ex(state_->ctx, out.data(), &len);
  return out;
}

std::string to_hex(const unsigned char* bytes, size_t n) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    // High half first: byte 0x0a becomes "0a", always two digits.
    out.push_back(hex[bytes[i] >> 4]);
    out.push_back(hex[bytes[i] & 0xF]);
  }
  return out;
}

std::string sha256_hex(std::string_view bytes) {
  Sha256 h;
  h.update(bytes);
  auto d = h.finish();
  return to_hex(d.data(), d.size());
}

}  // namespace mor
