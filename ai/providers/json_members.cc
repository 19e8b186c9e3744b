/*
 * Looks up JSON members without throwing, so that lookups can be nested.
 */
#include "ai/providers/json_members.h"

#include "ai/errors/code_tables.h"

namespace mor::ai {

const Json& member(const Json& value, const char* name) {
  // Static, because the reference returned must outlive the call.
  static const Json null_value;
  if (!value.is_object()) return null_value;
  auto it = value.find(name);
  return it == value.end() ? null_value : *it;
}

std::optional<std::string> text_copy(const Json& value, const char* name) {
  const std::string* text = text_member(value, name);
  if (!text) return std::nullopt;
  return *text;
}

}  // namespace mor::ai
