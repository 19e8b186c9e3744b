/*
 * Builds the window and icon description in code and lets callers adjust or search it by window
 * label.
 */
#include "app/shell/app_config.h"

#include "app/shell/app_icon.h"

namespace mor::app {

AppConfig generated_app_context() {
  AppConfig config{"Moraine", "0.1.0", "app.moraine.desktop", {}};
  WindowConfig main{"main", "index.html", "Moraine", 1200, 800, std::pair{860, 560}};
  WindowConfig capture{"capture", "capture.html", "Command bar", 680, 150, std::nullopt};
  capture.resizable = false;
  capture.maximizable = false;
  capture.minimizable = false;
  capture.decorations = false;
  capture.always_on_top = true;
  capture.all_workspaces = true;
  capture.skip_taskbar = true;
  // The list stores copies, so every change to main or capture has to come before this line.
  config.windows = {main, capture};
  config.default_window_icon = load_default_window_icon();
  return config;
}

void use_tutorial_titles(AppConfig& config) {
  for (auto& w : config.windows)
    if (w.label == "main") w.title = kTutorialMainTitle;
}

// The result points into config.windows, so it lasts only until that vector is changed or
// destroyed. It is null when no label matches.
const WindowConfig* find_window(const AppConfig& config, std::string_view label) {
  for (const auto& w : config.windows)
    if (w.label == label) return &w;
  return nullptr;
}

}  // namespace mor::app
