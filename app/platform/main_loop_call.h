// Running work on the GLib default main context from any thread and
// waiting for it to finish.
#pragma once

#include <functional>
#include <thread>

namespace mor::app {

// Runs `fn` on the main loop, whose thread is `main_thread`, and returns once
// it has run; on that thread itself it runs at once. From another thread the
// work waits for the loop to turn, so the loop must not be waiting for the caller.
void call_on_main_loop(std::thread::id main_thread, const std::function<void()>& fn);

}  // namespace mor::app
