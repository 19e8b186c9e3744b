// MOR_AI_BASE_URL: a stand-in AI provider on this computer for tests. It
// counts only beside a MOR_DATA_DIR and must then be exactly
// http://127.0.0.1:<port>, the port 1..65535 written without a leading zero;
// nothing may follow it. Any other form stops the start rather than send
// requests (and keys) somewhere unexpected.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/settings/app_folders.h"

namespace mor::app {

inline constexpr std::string_view kStandInPrefix = "http://127.0.0.1:";

// Whether the whole text is the prefix followed by an acceptable port.
bool is_stand_in_address(std::string_view value);

// "a stand-in provider is http://127.0.0.1:<port> and nothing else, not '<value>'"
std::string stand_in_refusal(std::string_view value);

// The override for both the Anthropic and the OpenAI provider, none when the
// variable is to be ignored (no data folder override, or the variable unset,
// empty or not UTF-8), or the refusal text for a value of any other form.
std::expected<std::optional<std::string>, std::string> ai_base_override(bool data_dir_present,
                                                                        const EnvLookup& env = process_env);

}  // namespace mor::app
