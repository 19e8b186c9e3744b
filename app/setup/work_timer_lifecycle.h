// Where start-up and quitting meet the work timer. At start, once the vault
// is open: a session the last run left running is stopped at its last
// heartbeat, then the heartbeat thread starts (never stopped or joined). At
// quit, before the vault closes for writing: the running session is paused.
// A failure is one line on standard error and the program goes on.
#pragma once

#include "core/vault/vault.h"

namespace mor::app {

void start_work_timer(const Vault& vault);
void pause_work_timer_for_quit(const Vault& vault);

}  // namespace mor::app
