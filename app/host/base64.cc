/*
 * Converts between bytes and base64 text. Both directions work on a 24-bit group, three bytes on
 * one side and four six-bit digits on the other. The encoder indexes kAlphabet and the decoder
 * uses kValues, the inverse built from it at compile time, so the two cannot drift apart.
 */
#include "app/host/base64.h"

#include <array>
#include <cstdint>

namespace mor::app {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int8_t kNotBase64 = -1;

constexpr std::array<int8_t, 256> make_values() {
  std::array<int8_t, 256> values{};
  // Zero is the value of 'A', so unknown characters need a mark of their own.
  values.fill(kNotBase64);
  for (size_t i = 0; i < kAlphabet.size(); ++i)
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return values;
}
constexpr std::array<int8_t, 256> kValues = make_values();

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    uint32_t group = 0;
    for (size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      int8_t value = 0;
      if (c == '=') {
        // "Z=g=" counts one '=' at the end, so the one at k = 1 is below 3 and refused.
        if (!last || k < 4 - padding) return std::nullopt;
      } else {
        value = kValues[static_cast<unsigned char>(c)];
        if (value == kNotBase64) return std::nullopt;
      }
      group = (group << 6) | static_cast<uint32_t>(value);
    }
    // "Zg==" yields one byte: the top eight bits, 102, which is 'f'.
    const size_t bytes = last ? 3 - padding : 3;
    for (size_t k = 0; k < bytes; ++k) out.push_back(static_cast<char>((group >> (16 - 8 * k)) & 0xFF));
  }
  return out;
}

std::string encode_base64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (size_t k = 0; k < 3; ++k)
      group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    // n bytes fill n + 1 digits: one byte gives two digits and "==".
    for (size_t k = 0; k < 4; ++k) out.push_back(k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=');
  }
  return out;
}

}  // namespace mor::app
