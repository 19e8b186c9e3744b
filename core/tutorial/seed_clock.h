// The demo content's clock. Every demo write takes its time from the vault's
// clock override, so the rows, their revisions, their change-log rows and the
// contexts' activity times all look as if written over the last three days.
#pragma once

#include <cstdint>

#include "core/vault/vault.h"

namespace mor {

inline constexpr int64_t kSeedStepMs = 180'000;         // three minutes between demo writes
inline constexpr int64_t kSeedStartBackMs = 266'400'000;  // the story begins 74 hours ago
inline constexpr int64_t kSeedLatestBackMs = 60'000;    // no demo write later than a minute ago

struct SeedClock {
  Vault vault;         // the user's handle: every demo write but the proposal is the user's
  int64_t now = 0;     // when preparing began, unix milliseconds
  int64_t cursor = 0;  // the time of the latest demo write

  SeedClock(Vault v, int64_t now_ms) : vault(std::move(v)), now(now_ms), cursor(now_ms - kSeedStartBackMs) {}

  void tick() { set_cursor(cursor + kSeedStepMs); }
  // A new part of the story: no earlier than `hours` before now.
  void start_phase(int64_t hours) {
    const int64_t phase_start = now - hours * 3'600'000;
    set_cursor((cursor > phase_start ? cursor : phase_start) + kSeedStepMs);
  }
  // Moves the cursor to `at` and stamps the following writes with it.
  void set_cursor(int64_t at) {
    cursor = at;
    const int64_t latest = now - kSeedLatestBackMs;
    vault.shared->clock_override.exchange(at < latest ? at : latest);
  }
};

}  // namespace mor
