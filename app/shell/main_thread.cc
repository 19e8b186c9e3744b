#include "app/shell/main_thread.h"

#include <glib.h>

#include <atomic>
#include <thread>

namespace mor::app {

namespace {

// The thread that starts the program runs the static initialisers, then the main loop.
const std::thread::id kMainThread = std::this_thread::get_id();
std::atomic<bool> loop_ended{false};

using Call = std::function<void()>;

gboolean run_call(gpointer data) {
  (*static_cast<Call*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_call(gpointer data) { delete static_cast<Call*>(data); }

}  // namespace

void run_on_main(std::function<void()> fn) {
  if (std::this_thread::get_id() == kMainThread) {
    fn();
    return;
  }
  if (loop_ended.load()) return;
  // Always queued: g_main_context_invoke would run it on this thread whenever no loop runs.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_call, new Call(std::move(fn)), delete_call);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

void main_loop_ended() { loop_ended.store(true); }

}  // namespace mor::app
