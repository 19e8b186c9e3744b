// Turning a model's reply into a draft: citation parsing of 4 MiB of ordinary
// reply text and of 4 MiB of opening brackets (both linear; the brackets are
// expected within 2x of the ordinary text, and bytes_per_second shows both).
// Run: build/bin/drafts_bench --benchmark_format=json
#include <benchmark/benchmark.h>

#include <string>

#include "core/services/proposals/citation_tags.h"

namespace {

using namespace mor;

constexpr size_t kReplyBytes = size_t{4} << 20;

std::string ordinary_reply() {
  const std::string paragraph =
      "## Supplier risk {n4}\n"
      "The launch moves to May [t12, n3] because the supplier is late [t7]. Costs rose 12% over the quarter "
      "(see the budget notes) and the team agreed to review it weekly [t3; r2].\n"
      "- Check the contract terms [c1]\n- Ask for a second quote [t15]\n\n";
  std::string text;
  text.reserve(kReplyBytes + paragraph.size());
  while (text.size() < kReplyBytes) text += paragraph;
  text.resize(kReplyBytes);
  return text;
}

void parse(benchmark::State& state, const std::string& text) {
  size_t groups = 0;
  for (auto _ : state) {
    auto found = parse_citation_tags(text);
    groups = found.size();
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["groups"] = static_cast<double>(groups);
}

void BM_CitationsOfOrdinaryReply(benchmark::State& state) {
  static const std::string text = ordinary_reply();
  parse(state, text);
}
BENCHMARK(BM_CitationsOfOrdinaryReply)->Unit(benchmark::kMillisecond);

void BM_CitationsOfOpeningBrackets(benchmark::State& state) {
  static const std::string text(kReplyBytes, '[');
  parse(state, text);
}
BENCHMARK(BM_CitationsOfOpeningBrackets)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
