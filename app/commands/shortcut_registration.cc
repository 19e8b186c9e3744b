/*
 * Turns shortcut texts into registrations and failures into texts for the user. Start-up goes
 * through the same swap as a later change, only with nothing to release, and keeps its failures
 * under the names `settings_view` looks up.
 */
#include "app/commands/shortcut_registration.h"

#include <fmt/format.h>

#include <cstdio>

#include "core/base/outside_text.h"

namespace mor::app {

namespace {

// A text that does not parse is skipped, since the swap could never have registered it.
void release_quietly(GlobalShortcuts& shortcuts, std::string_view text) {
  if (auto parsed = parse_shortcut(text)) (void)shortcuts.unregister_shortcut(*parsed);
}

void register_quietly(GlobalShortcuts& shortcuts, std::string_view text) {
  if (auto parsed = parse_shortcut(text)) (void)shortcuts.register_shortcut(*parsed);
}

}  // namespace

std::expected<void, std::string> swap_shortcut_registration(GlobalShortcuts& shortcuts, std::string_view new_text,
                                                            std::optional<std::string_view> old_text) {
  auto parsed = parse_shortcut(new_text);
  // Parsing comes before the release, so a bad text leaves the old shortcut working.
  if (!parsed)
    return std::unexpected(fmt::format("'{}' is not a valid shortcut ({})", named_value(new_text), parsed.error()));
  const bool has_old = old_text && !old_text->empty();
  // Released first, so a new text for the same keys does not meet its own old registration.
  if (has_old) release_quietly(shortcuts, *old_text);
  auto registered = shortcuts.register_shortcut(*parsed);
  if (registered) return {};
  if (has_old) register_quietly(shortcuts, *old_text);
  return std::unexpected(
      fmt::format("Could not register {}: {}. Another application may be using it.", named_value(new_text),
                  registered.error()));
}

void register_startup_shortcuts(AppState& state, GlobalShortcuts& shortcuts) {
  std::string capture, switch_;
  {
    // Copied under the lock; registering and reporting then run without it.
    std::lock_guard lock(state.settings_lock);
    capture = state.settings.capture_shortcut;
    switch_ = state.settings.switch_shortcut;
  }
  // The pairs point at the local copies above, which outlive the loop.
  for (const auto& [name, text] : {std::pair{kCaptureShortcutName, &capture}, std::pair{kSwitchShortcutName, &switch_}}) {
    if (text->empty()) continue;
    auto swapped = swap_shortcut_registration(shortcuts, *text, std::nullopt);
    if (swapped) continue;
    std::fprintf(stderr, "[moraine] %s\n", swapped.error().c_str());
    state.shortcut_errors.set(std::string(name), swapped.error());
  }
}

}  // namespace mor::app
