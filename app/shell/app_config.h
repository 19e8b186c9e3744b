// The program's static description: who it is, its two windows and its icon.
// Built once at start-up; only the main window's title changes, in tutorial mode.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/shell/window_icon.h"

namespace mor::app {

struct WindowConfig {
  std::string label;  // how commands and events address the window
  std::string page;   // path within the stored pages
  std::string title;
  int width = 0;
  int height = 0;
  std::optional<std::pair<int, int>> min_size;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool decorations = true;
  bool always_on_top = false;
  bool all_workspaces = false;
  bool skip_taskbar = false;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::optional<WindowIcon> default_window_icon;  // absent when it could not be drawn
};

inline constexpr const char* kTutorialMainTitle = "Moraine \u2014 Tutorial";

AppConfig generated_app_context();
// Tutorial mode: the main window says so in its title.
void use_tutorial_titles(AppConfig& config);
const WindowConfig* find_window(const AppConfig& config, std::string_view label);

}  // namespace mor::app
