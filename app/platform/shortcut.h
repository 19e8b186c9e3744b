// A global shortcut: modifier names and one key name joined by "+", as in
// "Ctrl+Shift+Space". Parsing ignores ASCII case and white space around the
// text and its parts; the key comes last. Two shortcuts are the same when
// their modifiers and key are.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace mor::app {

struct Shortcut {
  uint8_t modifiers = 0;  // ShortcutModifier bits
  std::string key;        // the key's own name (shortcut_keys.h)

  bool operator==(const Shortcut&) const = default;
};

// The shortcut, or the reason the text is none (a short phrase).
std::expected<Shortcut, std::string> parse_shortcut(std::string_view text);

// The shortcut written out: modifiers in the order Ctrl, Alt, Shift, Super.
std::string shortcut_text(const Shortcut& shortcut);

// The GTK accelerator name keybinder grabs: "<Control><Shift>space".
std::string accelerator_name(const Shortcut& shortcut);

}  // namespace mor::app
