// JSON reading and writing over nlohmann-json. Output that peers or stored rows
// depend on uses ordered_json (members in the order written) or a sorted text
// map; reading never throws across this border.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/base/error.h"

namespace mor {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// A JSON object whose members are all texts, kept in ascending byte order of the names.
using TextMap = std::map<std::string, std::string>;

// How deep arrays and objects may nest in text we read. Copying and writing a
// value recurse once per level, so deeper input is refused before it is built.
inline constexpr int kMaxJsonNesting = 512;

// Whether arrays and objects in `text` nest deeper than `limit` (text inside
// strings does not count). Looks at brackets only: the text need not be valid.
bool json_nests_deeper_than(std::string_view text, int limit = kMaxJsonNesting);
// Json when `text` nests deeper than kMaxJsonNesting; for readers of their own.
Status refuse_deep_json(std::string_view text);

// Parses any JSON text; a later duplicate key replaces an earlier one. Text
// nesting deeper than kMaxJsonNesting is refused as Json.
Result<Json> parse_json(std::string_view text);
// Parses JSON text and refuses an object that names a key twice (and, as
// parse_json, text nesting too deep).
Result<Json> parse_json_strict(std::string_view text);

// Compact text (no white space); invalid UTF-8 in strings is replaced, never thrown.
std::string dump_compact(const Json& value);
std::string dump_compact(const OrderedJson& value);

Result<TextMap> parse_text_map(std::string_view text);
std::string dump_text_map(const TextMap& map);

}  // namespace mor
