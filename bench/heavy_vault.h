// A heavy user's vault, built by bulk SQL for the read benchmarks: 100,000 live
// thoughts (and 10,000 deleted ones) over 2,000 contexts, among them ctx-big
// with 20,000 thoughts (6,000 roots, chains beneath them to depth 6, 2,000
// questions with 3,000 answers) and ctx-mid, the same shape at 2,000; 30,000
// links, 20,000 highlights, 10,000 links of thoughts to 500 notebooks.
#pragma once

#include <string>

#include "core/vault/vault.h"

namespace mor::bench {

// Made once per run in a temporary folder. A smaller `thoughts` scales all but
// ctx-mid down with it (ctx-big holds a fifth of the thoughts), so that a read
// of ctx-mid can be set beside the same read in a vault ten times the size.
Vault& heavy_vault(int64_t thoughts = 100000);
// A vault of `thoughts` thoughts in one context shaped like ctx-big (context id "ctx-small").
Vault& small_vault(int64_t thoughts);

}  // namespace mor::bench
