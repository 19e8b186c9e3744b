// The fixed character classes of the tokenizer. They are lists, not Unicode
// properties: they decide which ids a text gets, and so which stored vectors
// match, so they must not move with the Unicode version.
#pragma once

namespace mor::embed {

// Dropped while cleaning (tab, line feed and carriage return are white space).
bool is_dropped_control(char32_t c);
// Becomes one space while cleaning.
bool is_white_space(char32_t c);
// Gets a space on either side while cleaning.
bool is_cjk_ideograph(char32_t c);
// Combining marks removed after decomposition.
bool is_removed_mark(char32_t c);
// Split off as a piece of its own.
bool is_punctuation(char32_t c);

}  // namespace mor::embed
