/*
 * Decides whether a test address replaces the AI providers' own. The data folder flag is looked at
 * first, then whether the variable is usable at all, and last its exact form, so a malformed
 * address is an error only when the override would have counted.
 */
#include "app/setup/ai_base_override.h"

#include "app/setup/env_text.h"

namespace mor::app {

namespace {

constexpr size_t kLongestPort = 5;  // "65535"

bool is_port(std::string_view digits) {
  // Refusing a leading zero also rules out port 0. The length limit keeps the sum below at 99999
  // or less, so it cannot overflow.
  if (digits.empty() || digits.size() > kLongestPort || digits.front() == '0') return false;
  unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  // Five digits can still be too many: 65535 passes and 65536 does not.
  return value <= 65535;
}

}  // namespace

bool is_stand_in_address(std::string_view value) {
  // The prefix test comes first because substr throws when its start lies past the end of the
  // text.
  return value.starts_with(kStandInPrefix) && is_port(value.substr(kStandInPrefix.size()));
}

std::string stand_in_refusal(std::string_view value) {
  std::string text = "a stand-in provider is ";
  text += kStandInPrefix;
  text += "<port> and nothing else, not '";
  text += value;
  text += "'";
  return text;
}

std::expected<std::optional<std::string>, std::string> ai_base_override(bool data_dir_present,
                                                                        const EnvLookup& env) {
  // An empty optional inside a successful result means "no override"; the error side is kept for a
  // value that must stop the start.
  if (!data_dir_present) return std::nullopt;
  auto value = usable_env_text(env, "MOR_AI_BASE_URL");
  if (!value) return std::nullopt;
  if (!is_stand_in_address(*value)) return std::unexpected(stand_in_refusal(*value));
  return value;
}

}  // namespace mor::app
