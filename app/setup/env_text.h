// Reading the environment the way setup counts a variable: set, valid UTF-8
// and not empty. Anything else is the same as unset.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/settings/app_folders.h"

namespace mor::app {

bool is_valid_utf8(std::string_view text);

// The variable's value when it is set, valid UTF-8 and not empty; else none.
std::optional<std::string> usable_env_text(const EnvLookup& env, const char* name);

}  // namespace mor::app
