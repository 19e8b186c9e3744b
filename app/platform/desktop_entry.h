// The XDG desktop entry that starts the program at login, and reading back
// whether a desktop would start it.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/platform/autostart.h"

namespace mor::app {

// The entry's text, with `Exec=<exe> --hidden`, or `Exec=<exe>` for a start
// with the window shown. Fails when the path holds a control character, which
// an Exec line cannot carry.
std::expected<std::string, std::string> autostart_entry_text(const std::filesystem::path& exe, LoginStart start);

// One Exec argument, quoted and escaped as the desktop entry rules want
// (the string escape of backslashes included).
std::string exec_argument(std::string_view arg);

// Whether the entry's [Desktop Entry] group says Hidden=true: desktops then
// treat it as removed.
bool entry_is_hidden(std::string_view text);

}  // namespace mor::app
