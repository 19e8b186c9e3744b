// Handing work to the GTK main loop from any thread.
#pragma once

#include <functional>

namespace mor::app {

// Runs `fn` on the main thread: at once when called there, else on the main
// loop's next turn (a call made before the loop runs waits for it). Once the
// loop has ended, a call from another thread is dropped unrun (its captures are
// destroyed on that thread): no GTK work runs off the main thread at exit.
void run_on_main(std::function<void()> fn);

// Said by the main thread once the main loop has returned for good.
void main_loop_ended();

}  // namespace mor::app
