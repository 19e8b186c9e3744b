// Text rules that every file of the Markdown export shares. Values are
// written as stored, but for the escapes that keep user text inside its list
// item, quote, link or heading (export_escape.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mor::md {

// "2026-12-18 08:11 UTC": the UTC minute of a unix-millisecond moment.
std::string time_text(int64_t unix_ms);

// Each line as "> " + line, joined by line feeds; a CR before an LF is
// dropped and a final LF starts no further line. Empty text gives nothing.
// Line starts that would leave the quote's text are escaped.
std::string quoted_text(std::string_view text);

// Every character of `chars` turned into a space.
std::string spaced_out(std::string_view text, std::string_view chars);

// Every "[" and "]" turned into a space, so the text can stand inside a link.
std::string bracket_free(std::string_view text);

// Every line feed turned into a space (carriage returns stay).
std::string one_line(std::string_view text);

// At most three spaces, then ``` or ~~~.
bool is_code_fence(std::string_view line);

// A body laid out inside a list item: continuation lines get `indent`, a
// prefix or suffix that would sit on a fence line goes on a line of its own,
// line starts that would leave the item are escaped and an open fence closed.
std::string lay_out(std::string_view body, std::string_view prefix, std::string_view suffix, std::string_view indent);

}  // namespace mor::md
