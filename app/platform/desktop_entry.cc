/*
 * Builds the text of a login start-up entry and scans such a text for the setting that turns it
 * off. Writing first refuses a path with control characters, then passes it through exec_argument,
 * whose three passes depend on their order. Reading goes line by line and carries one piece of
 * state, whether the current group is [Desktop Entry].
 */
#include "app/platform/desktop_entry.h"

namespace mor::app {

namespace {

constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#`()";

std::string_view trim(std::string_view s) {
  constexpr std::string_view kSpace = " \t\r";
  size_t first = s.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

bool has_control(std::string_view s) {
  // Bytes are read as unsigned so that UTF-8 bytes from 0x80 up do not turn negative and count as
  // control characters.
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

}  // namespace

std::string exec_argument(std::string_view arg) {
  // Field codes first ("%" is literal only as "%%"), then quoting, then the
  // string escape, which doubles every backslash once more.
  std::string plain;
  for (char c : arg) {
    if (c == '%') plain += '%';
    plain += c;
  }
  std::string quoted = plain;
  // An empty argument is quoted too, or it would vanish from the line. With these passes a$b
  // becomes "a\$b" here and "a\\$b" at the end, while 100% becomes 100%% and stays unquoted.
  if (plain.empty() || plain.find_first_of(kReserved) != std::string::npos) {
    quoted = "\"";
    for (char c : plain) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
      quoted += c;
    }
    quoted += '"';
  }
  std::string escaped;
  for (char c : quoted) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::expected<std::string, std::string> autostart_entry_text(const std::filesystem::path& exe, LoginStart start) {
  const std::string& path = exe.native();
  if (has_control(path)) return std::unexpected("the program's path cannot be written to a start-up entry");
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Moraine\n"
         "Exec=" + exec_argument(path) + (start == LoginStart::hidden ? " --hidden" : "") + "\n"
         "Terminal=false\n";
}

bool entry_is_hidden(std::string_view text) {
  bool in_entry = false;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = trim(text.substr(0, end));
    // A last line without a newline empties the text, which ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Any other group header clears the flag, so a Hidden=true under it does not count.
      in_entry = line == "[Desktop Entry]";
      continue;
    }
    size_t eq = line.find('=');
    if (!in_entry || eq == std::string_view::npos) continue;
    if (trim(line.substr(0, eq)) == "Hidden" && trim(line.substr(eq + 1)) == "true") return true;
  }
  return false;
}

}  // namespace mor::app
