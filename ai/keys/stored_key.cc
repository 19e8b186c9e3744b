/*
 * Turns a key, its origin and the network flag into one JSON text and back. Writing builds the
 * JSON piece by piece in a SecretText, so no ordinary string holds the whole key on the way.
 * Reading fetches the entry, parses it, checks the four members and copies them into a Stored,
 * after which the parsed values are wiped. Store failures and damaged records come back as
 * different errors.
 */
#include "ai/keys/stored_key.h"

#include <fmt/format.h>

#include "core/base/json.h"
#include "core/base/text.h"

namespace mor::ai {

namespace {

// The key and the origin are ASCII, but the record is written as any JSON writer would.
void append_json_string(SecretText& out, std::string_view text) {
  out.append('"');
  for (char c : text) {
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      default:
        // The cast keeps UTF-8 bytes, which are negative where char is signed, from being taken
        // for control characters.
        if (static_cast<unsigned char>(c) < 0x20)
          out.append(fmt::format("\\u{:04x}", static_cast<unsigned>(c)));
        else
          out.append(c);
    }
  }
  out.append('"');
}

// Zeros every text value inside a parsed value (member names hold no secret),
// through the value's own containers, which cannot throw.
void wipe_texts(Json& value) noexcept {
  if (auto* text = value.get_ptr<Json::string_t*>()) {
    wipe(*text);
  } else if (auto* array = value.get_ptr<Json::array_t*>()) {
    for (Json& item : *array) wipe_texts(item);
  } else if (auto* object = value.get_ptr<Json::object_t*>()) {
    for (auto& member : *object) wipe_texts(member.second);
  }
}

class WipedOnExit {
 public:
  explicit WipedOnExit(Json& value) : value_(value) {}
  // Runs on every return after parsing, including the one for a damaged record.
  ~WipedOnExit() { wipe_texts(value_); }
  WipedOnExit(const WipedOnExit&) = delete;
  WipedOnExit& operator=(const WipedOnExit&) = delete;

 private:
  Json& value_;
};

// The type test comes first, so 1.0, "1" and true are turned down before any conversion.
bool is_exactly_one(const Json& v) { return v.is_number_integer() && v.get<int64_t>() == 1; }

std::optional<Stored> stored_of(Json& record) {
  if (!record.is_object()) return std::nullopt;
  auto v = record.find("v");
  auto origin = record.find("origin");
  auto key = record.find("key");
  auto flag = record.find("unencrypted_network");
  if (v == record.end() || origin == record.end() || key == record.end() || flag == record.end()) return std::nullopt;
  if (!is_exactly_one(*v) || !origin->is_string() || !key->is_string() || !flag->is_boolean()) return std::nullopt;
  // get_ref reads the key in place; get would make a temporary string that is freed without being
  // zeroed.
  return Stored{origin->get<std::string>(), SecretText(key->get_ref<const std::string&>()), flag->get<bool>()};
}

}  // namespace

std::string key_account(std::string_view connection_id) { return "ai." + std::string(trim_white_space(connection_id)); }

SecretText stored_key_text(std::string_view origin, std::string_view key, bool unencrypted_network) {
  SecretText out;
  out.append("{\"v\":1,\"origin\":");
  append_json_string(out, origin);
  out.append(",\"key\":");
  append_json_string(out, key);
  out.append(unencrypted_network ? ",\"unencrypted_network\":true}" : ",\"unencrypted_network\":false}");
  return out;
}

std::expected<std::optional<Stored>, KeyError> read_stored_key(KeyStore& store, std::string_view connection_id) {
  auto entry = store.get_credential(key_account(connection_id));
  if (!entry) return std::unexpected(KeyError::store(std::move(entry).error()));
  if (!*entry) return std::nullopt;
  const SecretText text = std::move(**entry);
  auto parsed = parse_json_strict(text.view());
  if (!parsed) return std::unexpected(KeyError::damaged());
  // Declared after parsed and so destroyed before it, while the value still exists. The returned
  // Stored has its own copies.
  WipedOnExit wiped(*parsed);
  auto stored = stored_of(*parsed);
  if (!stored) return std::unexpected(KeyError::damaged());
  return stored;
}

}  // namespace mor::ai
