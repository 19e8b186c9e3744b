/*
 * Two flags give the whole decision; a tutorial close quits whether or not a tray shows.
 */
#include "app/shell/main_window_close.h"

namespace mor::app {

MainWindowClose main_window_close(bool tutorial, bool tray_shown) {
  if (tutorial) {
    std::vector<std::string> args;
    if (tray_shown) args.emplace_back("--hidden");
    return {true, std::move(args)};
  }
  return {!tray_shown, std::nullopt};
}

}  // namespace mor::app
