// Reading device.json. The top level is strict: a file that cannot be
// trusted is replaced as a whole by the loader. The `ai` part is lenient, so
// a faulty AI setting never costs the device its identity or shortcuts.
#include <array>
#include <optional>
#include <span>

#include "app/settings/device_settings.h"
#include "app/settings/json_repeats.h"

namespace mor::app {

namespace {

constexpr std::array<std::string_view, 5> kTopNames = {"device_id", "capture_shortcut", "switch_shortcut",
                                                       "active_context_id", "ai"};
constexpr std::array<std::string_view, 3> kAiNames = {"connections", "input_cap", "output_cap"};
constexpr std::array<std::string_view, 8> kConnectionNames = {
    "id", "kind", "name", "address", "confirmed_address", "model", "context_tokens", "max_output"};

// The values of a record given as an object (by name) or as a list (by
// position), nullptr where missing. None when it is neither, or a list longer
// than the record.
std::optional<std::vector<const Json*>> fields_of(const Json& value, std::span<const std::string_view> names) {
  std::vector<const Json*> out(names.size(), nullptr);
  if (value.is_object()) {
    for (size_t i = 0; i < names.size(); ++i)
      if (auto it = value.find(names[i]); it != value.end()) out[i] = &*it;
  } else if (value.is_array()) {
    if (value.size() > names.size()) return std::nullopt;
    for (size_t i = 0; i < value.size(); ++i) out[i] = &value[i];
  } else {
    return std::nullopt;
  }
  return out;
}

// Each reader leaves `out` at its default when the value is missing and
// answers false for a value of the wrong type.
bool read_text(const Json* value, std::string& out) {
  if (!value) return true;
  if (!value->is_string()) return false;
  out = value->get<std::string>();
  return true;
}

bool read_u32(const Json* value, uint32_t& out) {
  if (!value) return true;
  // Only a non-negative integer literal is unsigned here: -0, 1.0 and 1e3 are not.
  if (!value->is_number_unsigned()) return false;
  uint64_t n = value->get<uint64_t>();
  if (n > UINT32_MAX) return false;
  out = static_cast<uint32_t>(n);
  return true;
}

bool read_optional_u32(const Json* value, std::optional<uint32_t>& out) {
  if (!value || value->is_null()) return true;
  uint32_t n = 0;
  if (!read_u32(value, n)) return false;
  out = n;
  return true;
}

std::optional<Connection> read_connection(const Json& value) {
  auto fields = fields_of(value, kConnectionNames);
  if (!fields) return std::nullopt;
  const auto& f = *fields;
  Connection c;
  bool ok = read_text(f[0], c.id) && read_text(f[1], c.kind) && read_text(f[2], c.name) &&
            read_text(f[3], c.address) && read_text(f[4], c.confirmed_address) && read_text(f[5], c.model) &&
            read_optional_u32(f[6], c.context_tokens) && read_optional_u32(f[7], c.max_output);
  if (!ok) return std::nullopt;
  return c;
}

// Anything wrong with the AI part as a whole gives its defaults; a connection
// that cannot be read is dropped without taking the others with it.
AiDeviceSettings read_ai_settings_leniently(const Json& value) {
  auto fields = fields_of(value, kAiNames);
  if (!fields) return {};
  const auto& f = *fields;
  AiDeviceSettings ai;
  if (f[0]) {
    if (!f[0]->is_array()) return {};
    for (const Json& item : *f[0])
      if (auto c = read_connection(item)) ai.connections.push_back(std::move(*c));
  }
  if (!read_u32(f[1], ai.input_cap) || !read_u32(f[2], ai.output_cap)) return {};
  return ai;
}

std::unexpected<CoreError> invalid(std::string_view why) { return fail(CoreError::json(std::string(why))); }

}  // namespace

Result<DeviceSettings> read_device_settings(std::string_view bytes) {
  // The JSON library skips a byte-order mark; the file format does not allow one.
  if (bytes.starts_with("\xEF\xBB\xBF")) return invalid("the settings begin with a byte-order mark");
  MOR_ASSIGN(Json document, parse_json_marking_repeats(bytes));
  if (document.is_binary()) return invalid("the settings name a key twice");
  auto fields = fields_of(document, kTopNames);
  if (!fields) {
    if (document.is_array()) return invalid("the settings list has more than five values");
    return invalid("the settings are not a JSON object");
  }
  const auto& f = *fields;

  DeviceSettings s;
  if (!f[0]) return invalid("device_id is missing");
  if (!read_text(f[0], s.device_id)) return invalid("device_id is not a text");
  if (!f[1]) return invalid("capture_shortcut is missing");
  if (!read_text(f[1], s.capture_shortcut)) return invalid("capture_shortcut is not a text");
  if (!read_text(f[2], s.switch_shortcut)) return invalid("switch_shortcut is not a text");
  if (f[3] && !f[3]->is_null()) {
    if (!f[3]->is_string()) return invalid("active_context_id is neither a text nor null");
    s.active_context_id = f[3]->get<std::string>();
  }
  if (f[4]) s.ai = read_ai_settings_leniently(*f[4]);
  return s;
}

}  // namespace mor::app
