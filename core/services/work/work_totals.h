// Daily totals of Deep and Shallow Work, cut at day bounds the caller gives
// (the page's local midnights), so nothing stored depends on a time zone.
#pragma once

#include <span>
#include <vector>

#include "core/base/json.h"
#include "core/vault/vault.h"

namespace mor {

struct DayTotal {
  int64_t from = 0;
  int64_t to = 0;
  int64_t deep_ms = 0;
  int64_t shallow_ms = 0;
};

OrderedJson day_totals_json(const std::vector<DayTotal>& days);

// One total per day [bounds[k], bounds[k + 1]), from 2 to 401 increasing
// bounds (else Invalid). This device's running interval counts up to `now`;
// another device's only up to its session's last heartbeat (its start when it
// has none), so a session left running elsewhere never grows by itself.
Result<std::vector<DayTotal>> work_totals(const Vault& vault, std::span<const int64_t> bounds, int64_t now);

}  // namespace mor
