// Enum <-> stored word tables: each enum keeps its words in a constexpr array
// indexed by the enum's value.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace mor {

template <class E, size_t N>
std::optional<E> enum_from_word(const std::string_view (&words)[N], std::string_view word) {
  for (size_t i = 0; i < N; ++i)
    if (words[i] == word) return static_cast<E>(i);
  return std::nullopt;
}

template <class E, size_t N>
std::string_view enum_word(const std::string_view (&words)[N], E value) {
  return words[static_cast<size_t>(value)];
}

}  // namespace mor
