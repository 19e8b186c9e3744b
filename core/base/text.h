// Small Unicode helpers over UTF-8 text: scalar counting, White_Space trimming,
// the one-line preview and full lower-casing. Invalid UTF-8 bytes count as one
// character each and are never white space.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mor {

// Decodes the text into Unicode scalar values (invalid bytes map to U+FFFD).
std::vector<char32_t> utf8_decode(std::string_view text);
std::string utf8_encode(char32_t c);

size_t count_scalars(std::string_view text);
// The byte offset where each scalar value starts, followed by the text's size.
std::vector<size_t> scalar_starts(std::string_view text);
// The first `n` scalar values of the text (all of it when shorter).
std::string_view first_scalars(std::string_view text, size_t n);

bool is_white_space(char32_t c);  // the Unicode White_Space property
bool is_control(char32_t c);      // U+0000..U+001F and U+007F..U+009F
bool is_alphanumeric(char32_t c); // Alphabetic, or a number (Nd, Nl, No)

std::string_view trim_white_space(std::string_view text);
std::string_view trim_white_space_start(std::string_view text);
std::string_view trim_white_space_end(std::string_view text);

// The first non-empty trimmed line, cut to `max_chars` characters with "…" appended when cut.
std::string preview_line(std::string_view text, size_t max_chars);

// Full Unicode lower-casing (not the ASCII-only folding of SQLite's NOCASE).
std::string unicode_lower(std::string_view text);

}  // namespace mor
