// Writing device.json's text: members in the fixed order, two spaces per
// level, no final newline. ordered_json keeps the order as built.
#include "app/settings/device_settings.h"
#include "core/base/ids.h"
#include "core/base/json.h"

namespace mor::app {

namespace {

OrderedJson optional_u32(const std::optional<uint32_t>& n) { return n ? OrderedJson(*n) : OrderedJson(nullptr); }

OrderedJson connection_json(const Connection& c) {
  OrderedJson out = OrderedJson::object();
  out["id"] = c.id;
  out["kind"] = c.kind;
  out["name"] = c.name;
  out["address"] = c.address;
  out["confirmed_address"] = c.confirmed_address;
  out["model"] = c.model;
  out["context_tokens"] = optional_u32(c.context_tokens);
  out["max_output"] = optional_u32(c.max_output);
  return out;
}

}  // namespace

DeviceSettings default_device_settings() {
  DeviceSettings s;
  s.device_id = new_uuid_v7();
  s.capture_shortcut = kDefaultCaptureShortcut;
  s.switch_shortcut = kDefaultSwitchShortcut;
  return s;
}

std::string format_device_settings(const DeviceSettings& s) {
  OrderedJson connections = OrderedJson::array();
  for (const auto& c : s.ai.connections) connections.push_back(connection_json(c));
  OrderedJson ai = OrderedJson::object();
  ai["connections"] = std::move(connections);
  ai["input_cap"] = s.ai.input_cap;
  ai["output_cap"] = s.ai.output_cap;

  OrderedJson out = OrderedJson::object();
  out["device_id"] = s.device_id;
  out["capture_shortcut"] = s.capture_shortcut;
  out["switch_shortcut"] = s.switch_shortcut;
  out["active_context_id"] = s.active_context_id ? OrderedJson(*s.active_context_id) : OrderedJson(nullptr);
  out["ai"] = std::move(ai);
  // Texts read from the file are valid UTF-8; a bad byte set in memory is
  // written as U+FFFD rather than failing the write.
  return out.dump(2, ' ', false, OrderedJson::error_handler_t::replace);
}

}  // namespace mor::app
