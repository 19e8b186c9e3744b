// Handing work to the GTK main loop from any thread.
#pragma once

#include <functional>

namespace mor::app {

// Runs `fn` on the main loop (at once when called there already).
void run_on_main(std::function<void()> fn);

}  // namespace mor::app
