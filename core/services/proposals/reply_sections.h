// A model's notebook text split into sections, line by line (lines end at a
// line feed; a carriage return before it is dropped):
// - a line that, without leading white space, begins with ``` or ~~~ opens a
//   code fence, closed only by a line beginning with the same three
//   characters; inside a fence every line is text;
// - "## heading" starts a section; the heading may end in a note tag, {n4};
// - the first "# heading" before any section is the notebook's title;
// - every other line is text of the current section, or of the preamble
//   before the first section, which becomes a section titled "Overview".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mor {

struct ReplySection {
  std::string title;                    // citation groups still in it
  std::optional<std::string> note_tag;  // n followed by digits, lower-cased
  std::string text;                     // without blank lines at its ends
  bool operator==(const ReplySection&) const = default;
};

struct SplitReply {
  std::string title;  // the level-1 heading; empty when there is none
  std::vector<ReplySection> sections;
};

// The heading of a line of that level: exactly `level` number signs and a
// space begin it; the rest trimmed, trailing number signs removed, trimmed.
std::optional<std::string> heading_text(std::string_view line, int level);

// For a notebook being updated, a section titled exactly "Overview" without a
// note tag is kept only when the reply holds "## Overview" somewhere.
SplitReply split_reply(std::string_view reply, bool updates_notebook);

}  // namespace mor
