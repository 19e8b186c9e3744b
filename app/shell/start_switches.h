// The command line and environment that decide how a start goes.
#pragma once

#include <filesystem>
#include <span>

namespace mor::app {

struct StartSwitches {
  bool tutorial = false;  // --tutorial or --tutorial-reset
  bool reset = false;     // --tutorial-reset
  bool hidden = false;    // --hidden: the main window stays hidden
  bool automation = false;  // --automation: a WebDriver session drives the main window
};

// Every argument after the program path is compared exactly; others are ignored.
StartSwitches read_start_switches(std::span<const char* const> args);

// The guard applies unless MOR_DATA_DIR is present (even empty) and MOR_SINGLE_INSTANCE is absent.
bool single_instance_applies();

// Page storage: MOR_WEBVIEW_DATA_DIR when set, else `webview` in the data folder
// (the tutorial's own folder in tutorial mode).
std::filesystem::path web_data_folder(const std::filesystem::path& data_folder, bool tutorial);

}  // namespace mor::app
