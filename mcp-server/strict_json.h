// How mor-mcp reads JSON from the AI application and from moraine: an object
// that names a key twice is refused, and so is text nesting deeper than 512
// levels (writing a value recurses once per level). Never throws.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace mor::mcp {

inline constexpr int kMaxNesting = 512;

std::optional<nlohmann::json> parse_strict(std::string_view text);
bool is_utf8(std::string_view text);

}  // namespace mor::mcp
