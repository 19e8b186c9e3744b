// DeviceSettings: what belongs to one computer rather than to the vault.
//
// device.json is one UTF-8 JSON object, pretty-printed with two spaces per
// level and no newline after the closing brace, its members in this order:
//
//   device_id          text, UUID v7            required on reading
//   capture_shortcut   text                     required on reading
//   switch_shortcut    text ("" = none)         missing: "Ctrl+Shift+J"
//   active_context_id  text or null             missing: null
//   ai                 object, read leniently   missing: the default AI part
//     connections      list of objects          missing: []
//       id, kind, name, address, confirmed_address, model   texts, missing: ""
//       context_tokens, max_output                         u32 or null, missing: null
//     input_cap        u32                      missing: 24000
//     output_cap       u32                      missing: 16000
//
// Reading also takes a list of the values in that order in place of any of
// the three objects (values missing at its end take the defaults); writing
// never produces one. Unknown members are skipped and vanish at the next write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/settings/ai_settings.h"
#include "core/base/error.h"

namespace mor::app {

inline constexpr std::string_view kDefaultCaptureShortcut = "Ctrl+Shift+Space";
inline constexpr std::string_view kDefaultSwitchShortcut = "Ctrl+Shift+J";

using ai::AiDeviceSettings;
using ai::Connection;
using ai::kDefaultInputCap;
using ai::kDefaultOutputCap;

struct DeviceSettings {
  std::string device_id;
  std::string capture_shortcut;
  std::string switch_shortcut{kDefaultSwitchShortcut};
  std::optional<std::string> active_context_id;
  AiDeviceSettings ai;

  bool operator==(const DeviceSettings&) const = default;
};

// The settings of a new file, with a fresh device id.
DeviceSettings default_device_settings();

// Parses the bytes of device.json. Json: not one JSON object (or list) with
// only white space around it, a leading byte-order mark, a key given twice at
// the top level, a missing device_id or capture_shortcut, or a top-level value
// of the wrong type. A faulty `ai` part never fails the parse: an invalid
// connection is dropped alone, anything else wrong there gives the default AI part.
Result<DeviceSettings> read_device_settings(std::string_view bytes);

// The file's text, exactly as written to disk.
std::string format_device_settings(const DeviceSettings& settings);

}  // namespace mor::app
