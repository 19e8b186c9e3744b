// A list of texts as a JSON array, for binding many ids to one statement.
#pragma once

#include <span>
#include <string>

namespace mor {

// The texts as a compact JSON array, as dump_compact of such an array gives
// it; written directly, since reads bind one of hundreds of ids per statement.
std::string json_text_array(std::span<const std::string> texts);

}  // namespace mor
