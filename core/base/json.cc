/*
 * Reads and writes JSON through the nlohmann library, with failures returned as CoreError. Both
 * readers first scan the raw text for its nesting depth and build the value only if that passes.
 * The strict reader drives its own builder through the library's parse events, in order to stop at
 * a repeated key. The text map functions sit on top of the plain reader and the compact writer.
 */
#include "core/base/json.h"

#include <fmt/format.h>

#include <vector>

namespace mor {

// One flat pass over the bytes, without recursion. It doesn't check that brackets match; malformed
// text is left for the parser to refuse.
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

namespace {

// Builds the value as the library's own reader does, but refuses the second
// appearance of a key in one object and stops there.
class StrictBuilder {
 public:
  explicit StrictBuilder(Json& root) : root_(root) {}

  bool null() { return put(nullptr); }
  bool boolean(bool b) { return put(b); }
  bool number_integer(Json::number_integer_t n) { return put(n); }
  bool number_unsigned(Json::number_unsigned_t n) { return put(n); }
  bool number_float(Json::number_float_t n, const std::string& /*text*/) { return put(n); }
  bool string(std::string& s) { return put(std::move(s)); }
  bool binary(Json::binary_t& b) { return put(Json::binary(std::move(b))); }
  bool start_object(std::size_t /*size*/) { return open(Json::object()); }
  bool start_array(std::size_t /*size*/) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string& k) {
    auto& members = open_.back()->get_ref<Json::object_t&>();
    // Adds the member with a null value at once; place() fills it in when the value arrives.
    // Returning false makes the parser stop.
    auto [at, added] = members.try_emplace(std::move(k));
    if (!added) {
      duplicate_ = at->first;
      return false;
    }
    member_ = &at->second;
    return true;
  }
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/, const nlohmann::detail::exception& e) {
    error_ = e.what();
    return false;
  }

  const std::string& duplicate() const { return duplicate_; }
  const std::string& error() const { return error_; }

 private:
  template <class V>
  bool put(V&& value) {
    place(Json(std::forward<V>(value)));
    return true;
  }
  // Puts a value where it belongs: at the root, at the end of the open array, or in the member
  // named last. The returned address is that of the stored value, which open() keeps for a
  // container so that its contents go straight into place.
  Json* place(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& top = *open_.back();
    if (top.is_array()) {
      auto& elements = top.get_ref<Json::array_t&>();
      elements.push_back(std::move(value));
      return &elements.back();
    }
    *member_ = std::move(value);
    return member_;
  }
  bool open(Json container) {
    open_.push_back(place(std::move(container)));
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  Json& root_;
  // The containers being filled, innermost last. Only the innermost one gains
  // members, so the addresses of those around it hold.
  std::vector<Json*> open_;
  // Set by key() before each member's value. After an inner object closes it still points into
  // that object, which does no harm because the next key sets it anew.
  Json* member_ = nullptr;
  std::string duplicate_;
  std::string error_;
};

}  // namespace

Result<Json> parse_json_strict(std::string_view text) {
  MOR_TRY(refuse_deep_json(text));
  Json value;
  StrictBuilder builder(value);
  bool read = Json::sax_parse(text.begin(), text.end(), &builder);
  // Tested before the read result, since a duplicate also makes the parse return false but leaves
  // no parser error to report.
  if (!builder.duplicate().empty())
    return fail(CoreError::json(fmt::format("duplicate key \"{}\"", builder.duplicate())));
  if (!read) return fail(CoreError::json(builder.error().empty() ? "the JSON could not be read" : builder.error()));
  return value;
}

// The arguments mean no line breaks or indentation, non-ASCII characters written as themselves,
// and bytes that are not UTF-8 replaced by U+FFFD instead of throwing.
std::string dump_compact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string dump_compact(const OrderedJson& value) {
  return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

Result<TextMap> parse_text_map(std::string_view text) {
  MOR_ASSIGN(Json value, parse_json(text));
  if (!value.is_object()) return fail(CoreError::json("expected a JSON object of texts"));
  TextMap out;
  for (auto& [key, member] : value.items()) {
    // One member of another type fails the whole read; no partial map is returned.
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
