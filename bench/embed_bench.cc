// The local search model on a synthetic model of the real sizes: passages per
// second at 16, 128 and 512 tokens with 1 and 8 processors, beside the bare
// matrix products of one pass (same rows, same threads: the 72 dense ones, and
// those with attention's own) and the numpy float32
// reference on the same ids and weights (one thread each); the latency of a
// ten-word query; the load's time and the process's peak memory.
// Run: build/bin/embed_bench --benchmark_format=json
#include <benchmark/benchmark.h>
#include <cblas.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>

#include "embed/bert.h"
#include "embed/bert_embedder.h"
#include "embed/load_model.h"
#include "embed/model_files.h"
#include "embed/product_workers.h"
#include "embed/testing/reference_pass.h"
#include "embed/testing/synthetic_model.h"

namespace {

using namespace mor::embed;

std::vector<int32_t> bench_ids(size_t length) {
  std::mt19937 generator(static_cast<uint32_t>(length));
  std::uniform_int_distribution<int32_t> id(1000, static_cast<int32_t>(VOCABULARY_SIZE) - 1);
  std::vector<int32_t> ids{101};
  while (ids.size() + 1 < length) ids.push_back(id(generator));
  ids.push_back(102);
  return ids;
}

Parallelism with_processors(unsigned p) {
  Parallelism parallelism = system_parallelism();
  parallelism.processors = [p] { return p; };
  return parallelism;
}

// The processor time of every thread of the process, in milliseconds: on a
// loaded machine it moves far less than the wall time does.
double process_cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double peak_memory_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_Passage(benchmark::State& state) {
  const auto& model = *testing::shared_synthetic_model();
  auto ids = bench_ids(static_cast<size_t>(state.range(0)));
  auto parallelism = with_processors(static_cast<unsigned>(state.range(1)));
  // Helpers kept between passes, as the embedder keeps them.
  ProductWorkers kept(parallelism, 0);
  const double cpu_start = process_cpu_ms();
  for (auto _ : state) {
    auto vector = encode(model, ids, parallelism, kept);
    if (!vector) state.SkipWithError(vector.error().c_str());
    benchmark::DoNotOptimize(vector);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["cpu_ms_per_pass"] = (process_cpu_ms() - cpu_start) / static_cast<double>(state.iterations());
  state.counters["peak_memory_mib"] = peak_memory_mib();
}
BENCHMARK(BM_Passage)
    ->ArgsProduct({{16, 128, 512}, {1, 8}})
    ->ArgNames({"L", "P"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

// The 72 products of one pass alone, their columns split as the encoder
// splits them; with A = 1 also attention's own 24 a layer (scores and
// weighted sums of each head, the heads split over the attention workers).
void BM_BareProducts(benchmark::State& state) {
  const auto& model = *testing::shared_synthetic_model();
  const auto rows = static_cast<size_t>(state.range(0));
  const auto processors = static_cast<unsigned>(state.range(1));
  std::vector<float> x(rows * INTERMEDIATE_SIZE, 0.01f), out(rows * INTERMEDIATE_SIZE);
  // On helpers kept for the whole run, as the passes keep theirs, so that
  // neither figure pays for starting threads.
  ProductWorkers helpers(system_parallelism(), attention_workers(processors) - 1);
  auto on_threads = [&](unsigned count, const std::function<void(size_t)>& slice) {
    helpers.run(count, [&](unsigned t) { slice(t); });
  };
  auto product = [&](const Linear& layer) {
    const unsigned threads = product_threads(processors, rows, layer.in, layer.out);
    size_t width = (layer.out + threads - 1) / threads;
    on_threads(threads, [&](size_t t) {
      size_t first = std::min(layer.out, t * width), last = std::min(layer.out, (t + 1) * width);
      if (first >= last) return;
      cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, static_cast<blasint>(rows),
                  static_cast<blasint>(last - first), static_cast<blasint>(layer.in), 1.0f, x.data(),
                  static_cast<blasint>(layer.in), layer.weight.data() + first, static_cast<blasint>(layer.out),
                  1.0f, out.data() + first, static_cast<blasint>(layer.out));
    });
  };
  const unsigned workers = attention_workers(processors, rows);
  const unsigned per_worker = heads_per_worker(workers);
  std::vector<std::vector<float>> scores(workers, std::vector<float>(rows * rows));
  auto attention_products = [&] {
    const auto n = static_cast<blasint>(rows), d = static_cast<blasint>(HEAD_SIZE);
    const auto width = static_cast<blasint>(HIDDEN_SIZE);
    on_threads(workers, [&](size_t t) {
      for (size_t h = t * per_worker; h < std::min<size_t>(HEAD_COUNT, (t + 1) * per_worker); ++h) {
        const float* q = x.data() + h * HEAD_SIZE;
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, n, n, d, kAttentionScale, q, width, q, width, 0.0f,
                    scores[t].data(), n);
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, n, d, n, 1.0f, scores[t].data(), n, q, width, 0.0f,
                    out.data() + h * HEAD_SIZE, width);
      }
    });
  };
  const bool with_attention = state.range(2) != 0;
  openblas_set_num_threads(1);
  const double cpu_start = process_cpu_ms();
  for (auto _ : state) {
    for (const auto& layer : model.layers) {
      for (const Linear* linear : {&layer.query, &layer.key, &layer.value})
        product(*linear);
      if (with_attention) attention_products();
      for (const Linear* linear : {&layer.attention_output, &layer.intermediate, &layer.output})
        product(*linear);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["cpu_ms_per_pass"] = (process_cpu_ms() - cpu_start) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BareProducts)
    ->ArgsProduct({{16, 128, 512}, {1, 8}, {0, 1}})
    ->ArgNames({"L", "P", "A"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

// The numpy pass in float32 (erf vectorised) on the same ids and weights, one BLAS thread; the
// time is its own measurement of each pass, without starting Python or loading.
void BM_ReferenceFloat32(benchmark::State& state) {
  auto ids = bench_ids(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    auto result = testing::run_reference(testing::shared_synthetic_folder(), {ids, ids, ids},
                                         testing::ReferencePrecision::float32);
    if (!result) {
      state.SkipWithError(result.error().c_str());
      break;
    }
    state.SetIterationTime(*std::min_element(result->seconds.begin(), result->seconds.end()));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReferenceFloat32)->Arg(16)->Arg(128)->Arg(512)->ArgName("L")->UseManualTime()->Iterations(2)->Unit(
    benchmark::kMillisecond);

// P = 0: planning for the machine's processors, as the program does.
void BM_QueryOfTenWords(benchmark::State& state) {
  const auto processors = static_cast<unsigned>(state.range(0));
  BertEmbedder embedder(testing::shared_synthetic_model(),
                        processors == 0 ? system_parallelism() : with_processors(processors));
  const double cpu_start = process_cpu_ms();
  std::vector<double> milliseconds;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto vector = embedder.embed_query_text("where did the quiet harbor lantern go after the storm");
    milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (!vector) state.SkipWithError(vector.error().c_str());
  }
  std::sort(milliseconds.begin(), milliseconds.end());
  state.counters["p50_ms"] = milliseconds[milliseconds.size() / 2];
  state.counters["p95_ms"] = milliseconds[milliseconds.size() * 95 / 100];
  state.counters["cpu_ms"] = (process_cpu_ms() - cpu_start) / static_cast<double>(milliseconds.size());
}
BENCHMARK(BM_QueryOfTenWords)->Arg(0)->Arg(1)->Arg(8)->ArgName("P")->Iterations(100)->Unit(
    benchmark::kMillisecond)->UseRealTime();

void BM_LoadModel(benchmark::State& state) {
  const auto& folder = testing::shared_synthetic_folder();
  for (auto _ : state) {
    auto model = load_model(folder);
    if (!model) state.SkipWithError(model.error().c_str());
    benchmark::DoNotOptimize(model);
  }
  state.counters["peak_memory_mib"] = peak_memory_mib();
}
BENCHMARK(BM_LoadModel)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
