// The read tools of the MCP service on one context of 1k, 10k and 50k thoughts
// shaped like long use (bench/heavy_vault.h's small_vault): whole-context pages
// at the start, the middle and the end, a branch, paging through the whole
// context (every page rebuilds the full listing), and the newest window with a
// filter and only_matches timed beside the stream page of the same stretch.
// list_contexts of 500 shared contexts is timed beside its bare query. Each call
// is a whole answer_tool_call: its write transaction and its access-log row.
// Run: build/bin/mcp_read_bench --benchmark_format=json
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_vault.h"
#include "bench/heavy_vault.h"
#include "core/services/mcp/answer_tool_call.h"
#include "core/services/mcp/list_contexts.h"
#include "core/services/mcp/context_reads.h"
#include "core/services/mcp/read_context.h"
#include "core/services/mcp/thought_forms.h"
#include "core/services/mcp/thread_listing.h"
#include "core/services/stream/stream_page.h"
#include "core/vault/read_tx.h"

namespace {

using mor::Json;
using mor::bench::timed;

constexpr const char* kClient = "bench-client";

mor::Vault& shared_small_vault(int64_t thoughts) {
  mor::Vault& vault = mor::bench::small_vault(thoughts);
  std::lock_guard lock(vault.shared->writer_mutex);
  mor::bench::must(vault.shared->writer,
                   "INSERT OR IGNORE INTO ai_clients(id, name, created_at) VALUES ('bench-client', 'Bench', 1); "
                   "INSERT OR IGNORE INTO context_ai_policy(context_id, enabled, created_at, updated_at) "
                   "VALUES ('ctx-small', 1, 1, 1)");
  return vault;
}

Json read_context(const mor::Vault& vault, const Json& args) {
  auto reply = mor::answer_tool_call(vault, kClient, "read_context", args);
  if (!reply) {
    std::fprintf(stderr, "read_context failed: %s\n", reply.error().display().c_str());
    std::abort();
  }
  return *reply;
}

// The tool alone: read_context inside a write transaction that is rolled back,
// so neither the frame's reads nor the log row's commit are in the time.
Json read_context_tool_only(const mor::Vault& vault, const Json& args) {
  mor::SharedContexts shared;
  shared.ids.insert("ctx-small");
  Json value;
  (void)mor::write_tx(vault, [&](mor::WriteTx& tx) -> mor::Status {
    auto outcome = mor::tool_read_context(tx, shared, args);
    if (!outcome) std::abort();
    value = std::move(outcome->value);
    return mor::fail(mor::CoreError::invalid("rolled back"));
  });
  return value;
}

int64_t listed_total(const mor::Vault& vault) {
  return read_context(vault, Json{{"id", "ctx-small"}, {"limit", 1}})["thoughts_total"].get<int64_t>();
}

void BM_PageFirst(benchmark::State& state) {
  mor::Vault& vault = shared_small_vault(state.range(0));
  timed(state, [&] { benchmark::DoNotOptimize(read_context(vault, Json{{"id", "ctx-small"}})); });
}

void BM_PageMiddle(benchmark::State& state) {
  mor::Vault& vault = shared_small_vault(state.range(0));
  const std::string middle = std::to_string(listed_total(vault) / 2);
  timed(state, [&] { benchmark::DoNotOptimize(read_context(vault, Json{{"id", "ctx-small"}, {"cursor", middle}})); });
}

void BM_PageLast(benchmark::State& state) {
  mor::Vault& vault = shared_small_vault(state.range(0));
  const std::string last = std::to_string(std::max<int64_t>(listed_total(vault) - 150, 0));
  timed(state, [&] { benchmark::DoNotOptimize(read_context(vault, Json{{"id", "ctx-small"}, {"cursor", last}})); });
}

void BM_PageBranch(benchmark::State& state) {
  mor::Vault& vault = shared_small_vault(state.range(0));
  // A root in the middle of the context, with its chain beneath it.
  const std::string root = "ctx-small-r" + std::to_string(state.range(0) * 3 / 20);
  const Json args{{"id", "ctx-small"}, {"branch", root}};
  if (read_context(vault, args)["thoughts"].empty()) std::abort();
  timed(state, [&] { benchmark::DoNotOptimize(read_context(vault, args)); });
}

// Every page from the first to the last; each call rebuilds the whole listing.
void BM_PageThroughAll(benchmark::State& state) {
  mor::Vault& vault = shared_small_vault(state.range(0));
  int64_t pages = 0;
  for (auto _ : state) {
    Json args{{"id", "ctx-small"}};
    pages = 0;
    for (;;) {
      Json page = read_context(vault, args);
      ++pages;
      if (page["next_cursor"].is_null()) break;
      args["cursor"] = page["next_cursor"];
    }
  }
  state.counters["pages"] = static_cast<double>(pages);
}

// The newest window of open questions, only matches, against the stream page
// of the same stretch (same filter, same 20 threads), alternating call by call;
// range(1) 1 times the whole call, 0 the tool alone.
void BM_WindowAgainstStreamPage(benchmark::State& state) {
  mor::Vault& vault = shared_small_vault(state.range(0));
  const bool whole_call = state.range(1) == 1;
  const Json args{{"id", "ctx-small"}, {"order", "newest"}, {"filter", Json{{"questions", "open"}}},
                  {"only_matches", true}};
  const mor::StreamQuery stretch{.context_id = "ctx-small",
                                 .filter = mor::StreamFilter{.questions = mor::QuestionFilter::Open},
                                 .limit = 20};
  std::vector<double> window_us, stream_us;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(whole_call ? read_context(vault, args) : read_context_tool_only(vault, args));
    auto middle = std::chrono::steady_clock::now();
    auto page = mor::stream_page(vault, stretch);
    auto end = std::chrono::steady_clock::now();
    if (!page) std::abort();
    window_us.push_back(std::chrono::duration<double, std::micro>(middle - start).count());
    stream_us.push_back(std::chrono::duration<double, std::micro>(end - middle).count());
  }
  mor::bench::report_percentiles(state, stream_us);
  const double stream_p50 = state.counters["p50_us"];
  const double stream_p95 = state.counters["p95_us"];
  mor::bench::report_percentiles(state, window_us);
  state.counters["stream_p50_us"] = stream_p50;
  state.counters["stream_p95_us"] = stream_p95;
  state.counters["ratio_p50"] = state.counters["p50_us"] / stream_p50;
  state.counters["ratio_p95"] = state.counters["p95_us"] / stream_p95;
}

// Where a page's time goes: the outline of the thoughts, the answers links,
// the listing, and the first 150 thoughts read whole and made objects.
void BM_PagePieces(benchmark::State& state) {
  mor::Vault& vault = shared_small_vault(state.range(0));
  using Micro = std::chrono::duration<double, std::micro>;
  std::vector<double> outline_us, links_us, listing_us, page_us;
  for (auto _ : state) {
    (void)mor::with_read_tx(*vault.shared, [&](mor::sql::Connection& conn) -> mor::Status {
      auto t0 = std::chrono::steady_clock::now();
      auto outline = mor::live_thought_outline(conn, "ctx-small");
      auto t1 = std::chrono::steady_clock::now();
      auto answers = mor::answer_pairs_of(conn, "ctx-small");
      auto t2 = std::chrono::steady_clock::now();
      if (!outline || !answers) std::abort();
      auto listing = mor::build_threads(*outline, *answers);
      auto t3 = std::chrono::steady_clock::now();
      std::vector<std::string> ids;
      for (size_t i = 0; i < std::min<size_t>(150, listing.size()); ++i) ids.push_back(listing[i].thought->id);
      auto whole = mor::thoughts_by_id(conn, ids);
      if (!whole) std::abort();
      Json objects = Json::array();
      for (size_t i = 0; i < ids.size(); ++i)
        objects.push_back(mor::thought_object(whole->at(ids[i]), listing[i].depth, listing[i].answers));
      auto t4 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(objects);
      outline_us.push_back(Micro(t1 - t0).count());
      links_us.push_back(Micro(t2 - t1).count());
      listing_us.push_back(Micro(t3 - t2).count());
      page_us.push_back(Micro(t4 - t3).count());
      return {};
    });
  }
  auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  state.counters["outline_p50_us"] = median(outline_us);
  state.counters["links_p50_us"] = median(links_us);
  state.counters["listing_p50_us"] = median(listing_us);
  state.counters["page_p50_us"] = median(page_us);
}

void BM_PageFirstToolOnly(benchmark::State& state) {
  mor::Vault& vault = shared_small_vault(state.range(0));
  timed(state, [&] { benchmark::DoNotOptimize(read_context_tool_only(vault, Json{{"id", "ctx-small"}})); });
}

// 500 shared contexts of a vault of 50,000 thoughts (998 contexts).
mor::Vault& five_hundred_shared() {
  mor::Vault& vault = mor::bench::heavy_vault(50'000);
  std::lock_guard lock(vault.shared->writer_mutex);
  mor::bench::must(vault.shared->writer,
                   "INSERT OR IGNORE INTO ai_clients(id, name, created_at) VALUES ('bench-client', 'Bench', 1); "
                   "INSERT OR IGNORE INTO context_ai_policy(context_id, enabled, created_at, updated_at) "
                   "SELECT id, 1, 1, 1 FROM contexts WHERE id LIKE 'ctx-0%' ORDER BY id LIMIT 500");
  return vault;
}

mor::SharedContexts five_hundred_ids() {
  mor::SharedContexts shared;
  for (int i = 0; i < 500; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "ctx-%04d", i);
    shared.ids.insert(id);
  }
  return shared;
}

void BM_ListContexts(benchmark::State& state) {
  mor::Vault& vault = five_hundred_shared();
  timed(state, [&] {
    auto reply = mor::answer_tool_call(vault, kClient, "list_contexts", Json::object());
    if (!reply || (*reply)["contexts"].size() != 500) std::abort();
    benchmark::DoNotOptimize(reply);
  });
}

// The tool alone, inside a write transaction that is rolled back.
void BM_ListContextsToolOnly(benchmark::State& state) {
  mor::Vault& vault = five_hundred_shared();
  mor::SharedContexts shared = five_hundred_ids();
  timed(state, [&] {
    (void)mor::write_tx(vault, [&](mor::WriteTx& tx) -> mor::Status {
      auto outcome = mor::tool_list_contexts(tx, shared);
      if (!outcome || outcome->value["contexts"].size() != 500) std::abort();
      benchmark::DoNotOptimize(outcome);
      return mor::fail(mor::CoreError::invalid("rolled back"));
    });
  });
}

// The summary statement alone for the same 500 ids, in a read transaction.
void BM_ListContextsBareQuery(benchmark::State& state) {
  mor::Vault& vault = five_hundred_shared();
  mor::SharedContexts shared = five_hundred_ids();
  timed(state, [&] {
    auto rows = mor::with_read_tx(*vault.shared, [&](mor::sql::Connection& conn) {
      return mor::shared_context_rows(conn, shared);
    });
    if (!rows || rows->size() != 500) std::abort();
    benchmark::DoNotOptimize(rows);
  });
}

}  // namespace

BENCHMARK(BM_PageFirst)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageMiddle)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageLast)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageBranch)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageThroughAll)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PagePieces)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageFirstToolOnly)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowAgainstStreamPage)
    ->ArgsProduct({{1000, 10000, 50000}, {1, 0}})
    ->ArgNames({"thoughts", "whole_call"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListContexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListContextsToolOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListContextsBareQuery)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
