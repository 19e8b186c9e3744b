// Base64 with the standard alphabet and '=' padding, for byte payloads that
// travel inside the host's JSON lines. Decoding is strict: the length is a
// multiple of four, padding only at the end, and nothing else in the text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mor::app {

std::optional<std::string> decode_base64(std::string_view text);
std::string encode_base64(std::string_view bytes);

}  // namespace mor::app
