// What closing the main window does. Where a tray shows the program, the
// window only hides and the tray brings it back; without one a hidden window
// would be out of reach, so closing quits. Closing the tutorial's window ends
// the tutorial: the program starts again on the user's own folders, in the
// tray where there is one, else with its window shown.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mor::app {

struct MainWindowClose {
  bool quit = false;  // false: hide the window and tell the pages
  std::optional<std::vector<std::string>> relaunch_args;  // set: start again with these after quitting
};

MainWindowClose main_window_close(bool tutorial, bool tray_shown);

}  // namespace mor::app
