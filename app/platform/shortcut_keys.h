// The names a shortcut text may use, matched without regard to ASCII case.
//
//   modifiers  Ctrl (Control, CmdOrCtrl, CommandOrControl), Alt (Option),
//              Shift, Super (Cmd, Command)
//   keys       A-Z, 0-9, F1-F24, Space, Enter (Return), Tab, Backquote (`),
//              Minus (-), Equal (=), Comma (,), Period (.), Slash (/),
//              Semicolon (;), Quote ('), BracketLeft ([), BracketRight (]),
//              Backslash (\), Escape (Esc), Backspace, Delete (Del), Insert,
//              Home, End, PageUp, PageDown, Up, Down, Left, Right
//              (the arrows also as ArrowUp, ...)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mor::app {

enum ShortcutModifier : uint8_t {
  kModCtrl = 1,
  kModAlt = 2,
  kModShift = 4,
  kModSuper = 8,
};

struct ShortcutKey {
  std::string name;    // the key's own name: "J", "7", "F5", "Space"
  std::string keysym;  // its X keysym name: "j", "7", "F5", "space"
};

std::optional<ShortcutModifier> find_modifier(std::string_view word);
std::optional<ShortcutKey> find_key(std::string_view word);

}  // namespace mor::app
