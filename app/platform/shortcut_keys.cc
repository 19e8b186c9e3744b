/*
 * Looks up the words of a shortcut in fixed tables, ignoring ASCII case. Modifier words map to a
 * bit; key words map to one fixed name and its X keysym, whichever spelling was given. Keys are
 * tried as a single letter or digit, then as a function key, then in the table of named keys.
 */
#include "app/platform/shortcut_keys.h"

#include <array>

namespace mor::app {

namespace {

// Unused alias slots are empty strings, which find_key has to skip.
struct Named {
  std::string_view name;
  std::string_view keysym;
  std::array<std::string_view, 2> aliases;
};

constexpr Named kNamedKeys[] = {
    {"Space", "space", {}},
    {"Enter", "Return", {"Return"}},
    {"Tab", "Tab", {}},
    {"Backquote", "grave", {"`"}},
    {"Minus", "minus", {"-"}},
    {"Equal", "equal", {"="}},
    {"Comma", "comma", {","}},
    {"Period", "period", {"."}},
    {"Slash", "slash", {"/"}},
    {"Semicolon", "semicolon", {";"}},
    {"Quote", "apostrophe", {"'"}},
    {"BracketLeft", "bracketleft", {"["}},
    {"BracketRight", "bracketright", {"]"}},
    {"Backslash", "backslash", {"\\"}},
    {"Escape", "Escape", {"Esc"}},
    {"Backspace", "BackSpace", {}},
    {"Delete", "Delete", {"Del"}},
    {"Insert", "Insert", {}},
    {"Home", "Home", {}},
    {"End", "End", {}},
    {"PageUp", "Page_Up", {}},
    {"PageDown", "Page_Down", {}},
    {"Up", "Up", {"ArrowUp"}},
    {"Down", "Down", {"ArrowDown"}},
    {"Left", "Left", {"ArrowLeft"}},
    {"Right", "Right", {"ArrowRight"}},
};

struct ModifierName {
  std::string_view name;
  ShortcutModifier modifier;
};

constexpr ModifierName kModifiers[] = {
    {"Ctrl", kModCtrl},    {"Control", kModCtrl}, {"CmdOrCtrl", kModCtrl}, {"CommandOrControl", kModCtrl},
    {"Alt", kModAlt},      {"Option", kModAlt},   {"Shift", kModShift},    {"Super", kModSuper},
    {"Cmd", kModSuper},    {"Command", kModSuper},
};

// Changes ASCII letters only, whatever the locale, so the bytes of a UTF-8 character pass through
// unaltered.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// F1 to F24, written without a leading zero.
std::optional<ShortcutKey> function_key(std::string_view word) {
  // At most two digits follow the "f", so n stays below 100 and cannot overflow.
  if (word.size() < 2 || word.size() > 3 || lower(word[0]) != 'f') return std::nullopt;
  int n = 0;
  for (char c : word.substr(1)) {
    if (!is_digit(c)) return std::nullopt;
    n = n * 10 + (c - '0');
  }
  // "F01" gives n = 1 and is refused for its leading zero alone; "F25" fails the range.
  if (word[1] == '0' || n < 1 || n > 24) return std::nullopt;
  // Rebuilt with a capital F, so "f12" and "F12" give the same name.
  std::string name = "F" + std::string(word.substr(1));
  return ShortcutKey{name, name};
}

}  // namespace

std::optional<ShortcutModifier> find_modifier(std::string_view word) {
  for (const auto& m : kModifiers)
    if (same_word(word, m.name)) return m.modifier;
  return std::nullopt;
}

std::optional<ShortcutKey> find_key(std::string_view word) {
  if (word.size() == 1) {
    char c = word[0];
    // The name is the capital and the keysym the small letter: "j" and "J" both give "J" with "j".
    // Other single characters, such as "-", go on to the aliases below.
    if (lower(c) >= 'a' && lower(c) <= 'z') return ShortcutKey{std::string(1, upper(c)), std::string(1, lower(c))};
    if (is_digit(c)) return ShortcutKey{std::string(1, c), std::string(1, c)};
  }
  if (auto f = function_key(word)) return f;
  for (const auto& k : kNamedKeys) {
    bool match = same_word(word, k.name);
    // Without the check for an empty alias, an empty word would match the unused slots of the
    // first row and come back as Space.
    for (std::string_view alias : k.aliases) match = match || (!alias.empty() && same_word(word, alias));
    if (match) return ShortcutKey{std::string(k.name), std::string(k.keysym)};
  }
  return std::nullopt;
}

}  // namespace mor::app
