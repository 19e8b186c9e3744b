// User text inside the export's Markdown: a body stays whole inside its list
// item or quote, and a title stays one link or one heading, however a
// Markdown reader would otherwise take the text's own line starts. Only what
// would change the file's structure is escaped; code fences are kept as code.
#pragma once

#include <string>
#include <string_view>

namespace mor::md {

// Whether the text's first line opens a block (a list item's content, a
// quote's line) or follows other text on the same line.
enum class FirstLine { OpensBlock, FollowsText };

// The text with a backslash before each line start that a reader would take
// for a rule, a setext underline, a heading, a quote, a list marker, an HTML
// block or a link reference definition (a task box too, on an opening first
// line). Leading white space of an opening first line becomes a character
// reference, so it is neither code nor a shift of the item's content. Lines
// inside a code fence stay as they are; line endings are kept.
std::string escape_block_starts(std::string_view text, FirstLine first);

// The fence that closes a code fence the text leaves open after at least one
// line of its own, or "" when none is.
std::string closing_fence(std::string_view text);

// Line feeds and carriage returns as spaces: the text stays on its line.
std::string single_line(std::string_view text);

// Text between "[" and "](": bracket-free, on one line, and not ending in a
// backslash that would escape the closing bracket.
std::string link_text(std::string_view text);

// Text after "# ": on one line, with a final run of "#" kept as text rather
// than read as the heading's closing sequence.
std::string heading_text(std::string_view text);

}  // namespace mor::md
