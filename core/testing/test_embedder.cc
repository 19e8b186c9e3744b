/*
 * Turns text into a repeatable unit vector by hashing it and drawing each component from the hash.
 * Passages and queries share vector_of, so the same text gets the same vector either way; the hook
 * and the wrong length apply to queries only.
 */
#include "core/testing/test_embedder.h"

#include <cmath>

namespace mor::testing {

std::vector<float> TestEmbedder::vector_of(std::string_view text) const {
  std::vector<float> v(dimension_);
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  double norm = 0;
  for (size_t i = 0; i < dimension_; ++i) {
    h = h * 6364136223846793005ull + 1442695040888963407ull;
    // The shift leaves 53 bits, so the signed value is not negative. A remainder of 250 gives
    // 0.251; the added 0.001 keeps components above zero, so the norm is never zero to divide by.
    v[i] = static_cast<float>(static_cast<int64_t>(h >> 11) % 1000) / 1000.0f + 0.001f;
    norm += v[i] * v[i];
  }
  for (float& x : v) x = static_cast<float>(x / std::sqrt(norm));
  return v;
}

std::expected<std::vector<std::vector<float>>, std::string> TestEmbedder::embed_passages(
    const std::vector<std::string>& texts) const {
  if (fail) return std::unexpected("the test embedder was told to fail");
  std::vector<std::vector<float>> out;
  out.reserve(texts.size());
  for (const auto& t : texts) out.push_back(vector_of(t));
  return out;
}

std::expected<std::vector<float>, std::string> TestEmbedder::embed_query_text(std::string_view text) const {
  // The hook runs before the failure test, so it sees failing queries too.
  if (on_query) on_query(text);
  if (fail) return std::unexpected("the test embedder was told to fail");
  auto v = vector_of(text);
  if (wrong_length) v.resize(wrong_length);
  return v;
}

}  // namespace mor::testing
