// A JSON reader for lenient settings: an object that names a key twice is not
// an error of the whole document but a bad value where it stands.
#pragma once

#include <string_view>

#include "core/base/error.h"
#include "core/base/json.h"

namespace mor::app {

// Parses one JSON document (a leading byte-order mark is skipped, as the
// library does; callers that refuse one check first). Every object that
// names a key twice comes back as an empty binary value, which JSON text can
// never produce, so a reader sees it as a value of the wrong type wherever it
// stands. Json: a syntax error anywhere.
Result<Json> parse_json_marking_repeats(std::string_view text);

}  // namespace mor::app
