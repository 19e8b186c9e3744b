/*
 * Checks and reads the JSON arguments of a tool call, with refusals worded for the client.
 * check_arguments looks only at the names; the readers then take one value each through
 * present_arg, which makes a null the same as an absent argument.
 */
#include "core/services/mcp/tool_args.h"

#include <fmt/format.h>

#include "core/base/text.h"

namespace mor {

namespace {

// Text of white space alone counts as no text.
bool holds_text(const Json& value) {
  return value.is_string() && !trim_white_space(value.get_ref<const std::string&>()).empty();
}

}  // namespace

Status check_arguments(const Json& args, std::string_view tool, std::initializer_list<std::string_view> known) {
  // A call without arguments is fine here; a required one is missed later by its own reader.
  if (args.is_null()) return {};
  if (!args.is_object()) return fail(CoreError::invalid("the arguments must be an object"));
  // The object's own order is ascending byte order of the keys.
  for (const auto& [key, value] : args.items()) {
    // The first unknown key ends the check, with the key shortened for the message.
    bool listed = false;
    for (std::string_view name : known) listed = listed || name == key;
    if (listed) continue;
    return fail(CoreError::invalid(fmt::format("{} has no argument `{}` (it takes: {})", tool, preview_line(key, 40),
                                               fmt::join(known, ", "))));
  }
  return {};
}

// The pointer leads into `args` and is valid only as long as that object is unchanged.
const Json* present_arg(const Json& args, std::string_view name) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(name);
  if (it == args.end() || it->is_null()) return nullptr;
  return &*it;
}

Result<std::string> required_text_arg(const Json& args, std::string_view name) {
  const Json* value = present_arg(args, name);
  if (!value || !holds_text(*value)) return fail(CoreError::invalid(fmt::format("`{}` is required", name)));
  // The text is handed on untrimmed.
  return value->get<std::string>();
}

Result<std::optional<std::string>> optional_text_arg(const Json& args, std::string_view name) {
  const Json* value = present_arg(args, name);
  if (!value) return std::optional<std::string>{};
  // Blank text is refused, not treated as absent.
  if (!holds_text(*value)) return fail(CoreError::invalid(fmt::format("`{}` must be non-empty text", name)));
  return std::optional<std::string>(value->get<std::string>());
}

Result<std::optional<int64_t>> limit_arg(const Json& args, int64_t maximum) {
  const Json* value = present_arg(args, "limit");
  // No value means no limit was given; the default is left to the caller.
  if (!value) return std::optional<int64_t>{};
  // A number written with a fraction or an exponent is parsed as a float, whatever its value.
  if (value->is_number_unsigned()) {
    // Compared while still unsigned, since a value above the signed range would turn negative in
    // the cast and no longer be the number sent.
    if (uint64_t n = value->get<uint64_t>(); n >= 1 && n <= static_cast<uint64_t>(maximum))
      return std::optional<int64_t>(static_cast<int64_t>(n));
  } else if (value->is_number_integer()) {
    // Reached by negative numbers and by signed ones set from code, such as a plain int.
    if (int64_t n = value->get<int64_t>(); n >= 1 && n <= maximum) return std::optional<int64_t>(n);
  }
  return fail(CoreError::invalid(fmt::format("`limit` must be a whole number from 1 to {}", maximum)));
}

Result<bool> bool_arg(const Json& args, std::string_view name) {
  const Json* value = present_arg(args, name);
  // An absent flag reads as false, the same as one sent as false.
  if (!value) return false;
  if (!value->is_boolean()) return fail(CoreError::invalid(fmt::format("`{}` must be true or false", name)));
  return value->get<bool>();
}

// Gives one wording for an id that does not exist and one that is withheld, so the two cannot be
// told apart.
CoreError not_shared(std::string_view thing) {
  return CoreError::not_found(fmt::format("no {} with this id is shared with this client", thing));
}

}  // namespace mor
