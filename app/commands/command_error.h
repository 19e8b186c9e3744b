// How every page command fails: a code word a page can test and a sentence it
// can show, carried back as {"code", "message"}.
#pragma once

#include <string>
#include <string_view>

#include "core/base/command_error.h"
#include "core/base/json.h"

namespace mor::app {

using mor::CommandError;
using mor::core_error_to_command_error;

OrderedJson command_error_to_value(const CommandError& error);

// The shell's own refusals (settings, tutorial switches, reveal, backups folder).
inline CommandError shell_error(std::string message) { return {"shell", std::move(message)}; }

}  // namespace mor::app
