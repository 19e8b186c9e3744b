// SHA-256 over libcrypto: lower-case hex digests and an incremental hasher.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace mor {

std::string sha256_hex(std::string_view bytes);
std::string to_hex(const unsigned char* bytes, size_t n);

// Call update() as often as needed, then finish() once: the context is not started again
// afterwards.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(const void* data, size_t n);
  void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
  std::array<unsigned char, 32> finish();

 private:
  // Declared only, which keeps the OpenSSL headers out of the files that include this one.
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace mor
