/*
 * Ties the vault's work session calls to start-up and quitting; errors end in report, so neither
 * function returns a status.
 */
#include "app/setup/work_timer_lifecycle.h"

#include <cstdio>
#include <thread>

#include "core/base/clock.h"
#include "core/services/work/work_operations.h"

namespace mor::app {

namespace {

void report(const char* what, const CoreError& error) {
  std::fprintf(stderr, "[moraine] could not %s the work timer: %s\n", what, error.display().c_str());
  std::fflush(stderr);
}

}  // namespace

void start_work_timer(const Vault& vault) {
  if (auto recovered = recover_work_sessions(vault); !recovered) report("recover", recovered.error());
  // The lambda copies the vault because the detached thread can outlive the caller's reference.
  // Recovery runs first, before this run's heartbeat begins.
  std::thread([vault] { run_work_heartbeat(vault); }).detach();
}

void pause_work_timer_for_quit(const Vault& vault) {
  if (auto paused = pause_work_session(vault, now_ms()); !paused) report("pause", paused.error());
}

}  // namespace mor::app
