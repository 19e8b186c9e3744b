#include "core/base/json.h"

#include <fmt/format.h>

#include <vector>

namespace mor {

bool json_nests_deeper_than(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

Status refuse_deep_json(std::string_view text) {
  if (json_nests_deeper_than(text))
    return fail(CoreError::json(fmt::format("the JSON nests deeper than {} levels", kMaxJsonNesting)));
  return {};
}

Result<Json> parse_json(std::string_view text) {
  MOR_TRY(refuse_deep_json(text));
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    return fail(CoreError::json(e.what()));
  }
}

Result<Json> parse_json_strict(std::string_view text) {
  MOR_TRY(refuse_deep_json(text));
  // One set of seen keys per open object; the callback sees keys before their values.
  std::vector<std::vector<std::string>> seen;
  std::string duplicate;
  auto callback = [&](int /*depth*/, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        seen.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        if (!seen.empty()) seen.pop_back();
        break;
      case Json::parse_event_t::key: {
        const auto& key = parsed.get_ref<const std::string&>();
        auto& keys = seen.back();
        for (const auto& k : keys)
          if (k == key && duplicate.empty()) duplicate = key;
        keys.push_back(key);
        break;
      }
      default:
        break;
    }
    return true;
  };
  try {
    Json value = Json::parse(text.begin(), text.end(), callback);
    if (!duplicate.empty()) return fail(CoreError::json(fmt::format("duplicate key \"{}\"", duplicate)));
    return value;
  } catch (const Json::exception& e) {
    return fail(CoreError::json(e.what()));
  }
}

std::string dump_compact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string dump_compact(const OrderedJson& value) {
  return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

Result<TextMap> parse_text_map(std::string_view text) {
  MOR_ASSIGN(Json value, parse_json(text));
  if (!value.is_object()) return fail(CoreError::json("expected a JSON object of texts"));
  TextMap out;
  for (auto& [key, member] : value.items()) {
    if (!member.is_string()) return fail(CoreError::json(fmt::format("member \"{}\" is not a text", key)));
    out.emplace(key, member.get<std::string>());
  }
  return out;
}

std::string dump_text_map(const TextMap& map) {
  Json object = Json::object();  // std::map-backed: members in ascending byte order
  for (const auto& [k, v] : map) object[k] = v;
  return dump_compact(object);
}

}  // namespace mor
