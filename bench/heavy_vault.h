// A heavy user's vault, built by bulk SQL for the read benchmarks: 100,000 live
// thoughts (and 10,000 deleted ones) over 2,000 contexts, among them ctx-big
// with 20,000 thoughts (6,000 roots, chains beneath them to depth 6, 2,000
// questions with 3,000 answers) and ctx-mid, the same shape at 2,000; 30,000
// links, 20,000 highlights, 10,000 links of thoughts to 500 notebooks.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/records/entry.h"
#include "core/vault/vault.h"

namespace mor::bench {

// Made once per run in a temporary folder. A smaller `thoughts` scales all but
// ctx-mid down with it (ctx-big holds a fifth of the thoughts), so that a read
// of ctx-mid can be set beside the same read in a vault ten times the size.
Vault& heavy_vault(int64_t thoughts = 100000);
// The same vault once its two shaped contexts have the variety of use
// (core/testing/shaped_vault.h), ctx-big two children (ctx-0003, ctx-0004) and
// what lies around a context: checkpoints, references, Inbox tasks, the
// Archive (ctx-big-old-*) and work sessions.
Vault& varied_heavy_vault(int64_t thoughts = 100000);
// A vault of `thoughts` thoughts in one context shaped like ctx-big (context id "ctx-small").
Vault& small_vault(int64_t thoughts);

// The floor of a stream page: the page's thoughts read back by id in one
// statement, every row stepped, timed for each iteration of the benchmark.
void time_bare_select(benchmark::State& state, const Vault& vault, const std::vector<Entry>& page);
// The same with the bare SELECTs of what the page returns with its rows: their
// highlights, notebooks and links, each by the same ids in one statement.
void time_bare_selects_with_marks(benchmark::State& state, const Vault& vault, const std::vector<Entry>& page);

}  // namespace mor::bench
