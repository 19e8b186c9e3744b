/*
 * Turns a request's unit positions and chunk ids into compact JSON and back. Reading is all or
 * nothing: one element of the wrong type discards what was already collected.
 */
#include "core/services/conversion/members.h"

#include "core/base/json.h"

namespace mor {

std::optional<Members> read_members(std::string_view text) {
  auto json = parse_json(text);
  if (!json || !json->is_object()) return std::nullopt;
  auto units = json->find("units");
  auto chunks = json->find("chunks");
  if (units == json->end() || chunks == json->end() || !units->is_array() || !chunks->is_array()) return std::nullopt;
  Members members;
  for (const Json& unit : *units) {
    // A negative or fractional number is refused here, before get could convert it to another
    // value.
    if (!unit.is_number_unsigned()) return std::nullopt;
    members.units.push_back(unit.get<uint64_t>());
  }
  for (const Json& chunk : *chunks) {
    if (!chunk.is_string()) return std::nullopt;
    members.chunks.push_back(chunk.get<std::string>());
  }
  return members;
}

std::string members_to_json(const Members& members) {
  const OrderedJson json = {{"units", members.units}, {"chunks", members.chunks}};
  return dump_compact(json);
}

}  // namespace mor
