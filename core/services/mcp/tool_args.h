// The argument rules every MCP tool shares, and the wording of their common
// refusals. Arguments arrive as a JSON object (or null, meaning none); every
// reader looks only at its own key and treats anything but an object as an
// object without keys. All refusals are Invalid unless said otherwise.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json.h"

namespace mor {

// Null passes as no arguments; another non-object is "the arguments must be an
// object". Otherwise the first key in ascending byte order that is not in
// `known` is refused as "<tool> has no argument `<key>` (it takes: <known>)",
// the key cut to 40 characters. A key present with null still counts.
Status check_arguments(const Json& args, std::string_view tool, std::initializer_list<std::string_view> known);

// A string holding a non-white-space character, given back as sent; anything
// else (absent, null, a number, a blank string) is "`<name>` is required".
Result<std::string> required_text_arg(const Json& args, std::string_view name);

// Absent or null gives none; a string holding a non-white-space character is
// given back as sent; anything else is "`<name>` must be non-empty text".
Result<std::optional<std::string>> optional_text_arg(const Json& args, std::string_view name);

// `limit`: absent or null gives none (the tool's default applies); a JSON
// integer from 1 to `maximum` gives itself. Zero, negatives, numbers written
// with a fraction or an exponent (2.0 too) and strings are refused.
Result<std::optional<int64_t>> limit_arg(const Json& args, int64_t maximum);

// Absent or null gives false; true and false give themselves; anything else is refused.
Result<bool> bool_arg(const Json& args, std::string_view name);

// The member `name` of an object that holds it with a value other than null.
const Json* present_arg(const Json& args, std::string_view name);

// NotFound "no <thing> with this id is shared with this client", given alike
// whether such a thing exists or not.
CoreError not_shared(std::string_view thing);

}  // namespace mor
