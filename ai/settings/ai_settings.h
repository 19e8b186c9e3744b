// The AI part of this computer's settings (the `ai` member of device.json):
// the user's connections to AI providers and the two token caps shared by all
// of them. The settings file reads and writes these records; the destination
// and key rules read them.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace mor::ai {

inline constexpr uint32_t kDefaultInputCap = 24000;
inline constexpr uint32_t kDefaultOutputCap = 16000;

struct Connection {
  std::string id;
  std::string kind;
  std::string name;
  std::string address;            // normalised, for a provider whose address is editable
  std::string confirmed_address;  // the address agreed to over plain http on the local network
  std::string model;
  std::optional<uint32_t> context_tokens;
  std::optional<uint32_t> max_output;

  bool operator==(const Connection&) const = default;
};

struct AiDeviceSettings {
  std::vector<Connection> connections;
  uint32_t input_cap = kDefaultInputCap;
  uint32_t output_cap = kDefaultOutputCap;

  bool operator==(const AiDeviceSettings&) const = default;
};

// The settings as the program holds them: read only while `lock` is held.
struct GuardedAiSettings {
  std::mutex& lock;
  const AiDeviceSettings& settings;
};

}  // namespace mor::ai
