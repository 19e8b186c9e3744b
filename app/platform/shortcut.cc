/*
 * Turns shortcut text into modifier bits and a key name, and writes the result back in two
 * spellings. Parsing cuts the text at "+", looks up each part but the last as a modifier and the
 * last as a key. Both writers walk the same table, so their output order does not depend on the
 * order typed.
 */
#include "app/platform/shortcut.h"

#include <vector>

#include "app/platform/shortcut_keys.h"
#include "core/base/outside_text.h"

namespace mor::app {

namespace {

struct ModifierWords {
  ShortcutModifier modifier;
  std::string_view text;
  std::string_view accelerator;
};

// The row order is the output order: bits 1 and 4 give "Ctrl+Shift+" or "<Control><Shift>".
constexpr ModifierWords kOrder[] = {
    {kModCtrl, "Ctrl", "<Control>"},
    {kModAlt, "Alt", "<Alt>"},
    {kModShift, "Shift", "<Shift>"},
    {kModSuper, "Super", "<Super>"},
};

std::string_view trim(std::string_view s) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  size_t first = s.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

// Gives at least one part, even for empty text, so parse_shortcut may call back() on it. "Ctrl++J"
// gives "Ctrl", "" and "J". The parts are views into the text and must not outlive it.
std::vector<std::string_view> split_plus(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t plus; (plus = text.find('+', start)) != std::string_view::npos; start = plus + 1)
    parts.push_back(trim(text.substr(start, plus - start)));
  parts.push_back(trim(text.substr(start)));
  return parts;
}

std::string quoted(std::string_view word) { return "\"" + named_value(word) + "\""; }

}  // namespace

std::expected<Shortcut, std::string> parse_shortcut(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::unexpected("no key given");
  std::vector<std::string_view> parts = split_plus(text);
  Shortcut shortcut;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i].empty()) return std::unexpected("an empty name between \"+\" signs");
    if (auto modifier = find_modifier(parts[i])) {
      shortcut.modifiers |= *modifier;
      continue;
    }
    // Tells a misplaced key from an unknown word: "J+Ctrl" stops here, "Hyper+J" at the next line.
    if (find_key(parts[i])) return std::unexpected("only one key is allowed, and it comes last");
    return std::unexpected("unknown modifier " + quoted(parts[i]));
  }
  std::string_view last = parts.back();
  if (last.empty()) return std::unexpected("an empty name between \"+\" signs");
  if (find_modifier(last)) return std::unexpected("no key after the modifiers");
  auto key = find_key(last);
  if (!key) return std::unexpected("unknown key " + quoted(last));
  // Storing the table's name and not the typed word makes "Ctrl+Return" and "Ctrl+Enter" compare
  // equal.
  shortcut.key = key->name;
  return shortcut;
}

std::string shortcut_text(const Shortcut& shortcut) {
  std::string out;
  for (const auto& m : kOrder)
    if (shortcut.modifiers & m.modifier) out.append(m.text).append("+");
  return out + shortcut.key;
}

std::string accelerator_name(const Shortcut& shortcut) {
  std::string out;
  for (const auto& m : kOrder)
    if (shortcut.modifiers & m.modifier) out.append(m.accelerator);
  auto key = find_key(shortcut.key);
  // A key that is not in the tables, possible in a Shortcut filled in by hand, is passed on as it
  // stands.
  return out + (key ? key->keysym : shortcut.key);
}

}  // namespace mor::app
