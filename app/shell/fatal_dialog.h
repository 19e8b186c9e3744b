// The one dialog of a start that cannot use the vault; the program ends with
// exit code 1 once it is closed.
#pragma once

#include "app/setup/fatal_stop.h"

namespace mor::app {

// Writes the standard-error line, shows the dialog on the main loop and returns at once.
void show_fatal_error(const FatalStop& stop);

}  // namespace mor::app
