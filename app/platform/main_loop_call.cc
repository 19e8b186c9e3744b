#include "app/platform/main_loop_call.h"

#include <glib.h>

#include <future>

namespace mor::app {

namespace {

struct Job {
  const std::function<void()>* fn;
  std::promise<void> done;
};

gboolean run_job(gpointer data) {
  auto* job = static_cast<Job*>(data);
  (*job->fn)();
  job->done.set_value();
  return G_SOURCE_REMOVE;
}

}  // namespace

void call_on_main_loop(std::thread::id main_thread, const std::function<void()>& fn) {
  if (std::this_thread::get_id() == main_thread) {
    fn();
    return;
  }
  // Always queued (never g_main_context_invoke, which runs the work on this
  // thread whenever the loop happens to be between two turns).
  Job job{&fn, {}};
  std::future<void> finished = job.done.get_future();
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_job, &job, nullptr);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
  finished.wait();
}

}  // namespace mor::app
