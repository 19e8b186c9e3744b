// The title of a notebook made from a thought.
#pragma once

#include <string>
#include <string_view>

namespace mor {

// The first line that still holds a letter or digit once Markdown marks are
// cleaned off; "Untitled notebook" when none does; at most 80 characters + "…".
std::string title_from_thought(std::string_view text);

}  // namespace mor
