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

// Parses any JSON text; a later duplicate key replaces an earlier one.
Result<Json> parse_json(std::string_view text);
// Parses JSON text and refuses an object that names a key twice.
Result<Json> parse_json_strict(std::string_view text);

// Compact text (no white space); invalid UTF-8 in strings is replaced, never thrown.
std::string dump_compact(const Json& value);
std::string dump_compact(const OrderedJson& value);

Result<TextMap> parse_text_map(std::string_view text);
std::string dump_text_map(const TextMap& map);

}  // namespace mor
