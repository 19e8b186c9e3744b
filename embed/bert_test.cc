/*
 * Checks the encoder and its building blocks on a synthetic model. Accuracy is measured against a
 * float64 reference pass; repeated runs, split heads and slices done on the caller are compared
 * exactly, since the way work is divided there must not alter a bit. Other tests pin down how many
 * threads a given amount of work gets and how many are really started, by replacing the processor
 * count and the thread starter in Parallelism. Random inputs have fixed seeds, so a failure can be
 * repeated.
 */
#include "embed/bert.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <random>

#include "embed/model_files.h"
#include "embed/testing/reference_pass.h"
#include "embed/testing/synthetic_model.h"

namespace mor::embed {
namespace {

using testing::run_reference;
using testing::shared_synthetic_folder;
using testing::shared_synthetic_model;

// "[CLS]", ids drawn across the whole table, "[SEP]".
std::vector<int32_t> random_ids(size_t length, uint32_t seed) {
  const auto& model = *shared_synthetic_model();
  std::mt19937 generator(seed);
  // Both bounds are inclusive, hence the - 1: the last row of the table can be drawn, the one past
  // it cannot.
  std::uniform_int_distribution<int32_t> id(0, static_cast<int32_t>(VOCABULARY_SIZE) - 1);
  std::vector<int32_t> ids{model.cls_id};
  while (ids.size() + 1 < length) ids.push_back(id(generator));
  // A length of 1 gives "[CLS]" alone; a length of 2 gives the two special ids with nothing drawn
  // between them.
  if (length > 1) ids.push_back(model.sep_id);
  return ids;
}

// The system's plan with the processor count fixed at p, so that results do not depend on the
// machine. With `started`, each attempt to start a thread is counted before it is made; the
// counter is held by pointer and must outlive the returned value and its copies.
Parallelism with_processors(unsigned p, std::atomic<int>* started = nullptr) {
  Parallelism parallelism = system_parallelism();
  parallelism.processors = [p] { return p; };
  if (started) {
    parallelism.start_thread = [started, start = system_parallelism().start_thread](std::function<void()> work) {
      ++*started;
      return start(std::move(work));
    };
  }
  return parallelism;
}

// Reads b up to the length of a, so the sizes must be checked first, as expect_close does. A zero
// vector gives 0 / 0, a NaN, which fails any >= check.
double cosine(const std::vector<float>& a, const std::vector<double>& b) {
  double dot = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < a.size(); ++i) dot += a[i] * b[i], aa += double{a[i]} * a[i], bb += b[i] * b[i];
  return dot / std::sqrt(aa * bb);
}

// The ASSERTs leave this helper only, not the calling test, but they do keep the loops below from
// reading past a short vector.
void expect_close(const std::vector<float>& encoded, const std::vector<double>& reference) {
  ASSERT_EQ(encoded.size(), HIDDEN_SIZE);
  ASSERT_EQ(reference.size(), HIDDEN_SIZE);
  double worst = 0;
  for (size_t i = 0; i < HIDDEN_SIZE; ++i) worst = std::max(worst, std::abs(encoded[i] - reference[i]));
  EXPECT_LE(worst, 1e-4);
  // Also catches a NaN in the output: std::max above keeps `worst` when a comparison with NaN is
  // false, while the cosine becomes NaN and fails here.
  EXPECT_GE(cosine(encoded, reference), 0.9999);
}

TEST(Encoder, MatchesTheFloat64ReferenceAtEveryLength) {
  const auto& model = *shared_synthetic_model();
  // From the two special ids alone up to the 512 the encoder reads at most, with both neighbours
  // of 32 for code that works in blocks.
  std::vector<size_t> lengths{2, 31, 32, 33, 128, 512};
  std::vector<std::vector<int32_t>> lists;
  lists.reserve(lengths.size());
  for (size_t length : lengths) lists.push_back(random_ids(length, static_cast<uint32_t>(length)));
  // One reference pass serves the whole set, and its vectors come back in the order of the lists.
  auto reference = run_reference(shared_synthetic_folder(), lists);
  ASSERT_TRUE(reference) << reference.error();
  for (size_t i = 0; i < lists.size(); ++i) {
    SCOPED_TRACE("L = " + std::to_string(lengths[i]));
    auto encoded = encode(model, lists[i]);
    ASSERT_TRUE(encoded) << encoded.error();
    expect_close(*encoded, reference->vectors[i]);
  }
}

// In each plan workers × heads is 12, so no head is left out or done twice.
TEST(Encoder, SpreadsAttentionOverWorkersByProcessorCount) {
  struct Plan {
    unsigned processors, workers, heads;
  } plans[] = {{1, 1, 12}, {2, 1, 12}, {6, 3, 4}, {7, 3, 4}, {8, 4, 3}, {16, 4, 3}};
  for (auto plan : plans) {
    SCOPED_TRACE(plan.processors);
    EXPECT_EQ(attention_workers(plan.processors), plan.workers);
    EXPECT_EQ(heads_per_worker(plan.workers), plan.heads);
  }
  EXPECT_EQ(product_threads(16, 6, HIDDEN_SIZE, HIDDEN_SIZE), 1u);
  EXPECT_EQ(product_threads(3, 512, HIDDEN_SIZE, HIDDEN_SIZE), 1u);
  // 32 rows are 32 × 384 × 384 = 4.7M multiply-adds, enough for four slices of about a million.
  // Six processors hold that to 3, while 16 allow the full 4.
  EXPECT_EQ(product_threads(6, 32, HIDDEN_SIZE, HIDDEN_SIZE), 3u);
  EXPECT_EQ(product_threads(16, 32, HIDDEN_SIZE, HIDDEN_SIZE), 4u);

  // Two ids are too little work to split any product or attention, yet an
  // encode starts the helpers attention's plan for the processors asks for,
  // once for all twelve layers, so that a longer input finds them ready.
  // Helpers kept between passes are not started again.
  const auto& model = *shared_synthetic_model();
  auto ids = random_ids(2, 7);
  for (auto [processors, workers] : {std::pair{1u, 1}, {6u, 3}, {16u, 4}}) {
    std::atomic<int> started = 0;
    auto parallelism = with_processors(processors, &started);
    ASSERT_TRUE(encode(model, ids, parallelism));
    EXPECT_EQ(started.load(), workers - 1) << processors;
    // Begins with no helpers, so the first encode below has to supply them.
    ProductWorkers kept(parallelism, 0);
    ASSERT_TRUE(encode(model, ids, parallelism, kept));
    ASSERT_TRUE(encode(model, ids, parallelism, kept));
    // One set came from the encode with helpers of its own and one from the first encode on
    // `kept`; the second added none. For 16 processors that is 3 + 3 = 6, where starting anew each
    // time would give 9.
    EXPECT_EQ(started.load(), 2 * (workers - 1)) << processors;
    EXPECT_EQ(kept.helpers(), static_cast<unsigned>(workers - 1)) << processors;
  }
}

// The threads follow the work: multiply-adds a slice, never more than the
// processors' plan allows, and the same plan for the same work in any shape.
TEST(Encoder, PlansThreadsByTheWorkOfEachRound) {
  struct Case {
    unsigned processors;
    size_t rows, in, out;
    unsigned threads;
  } cases[] = {
      {16, 1, HIDDEN_SIZE, INTERMEDIATE_SIZE, 1},   // a single row
      {16, 6, HIDDEN_SIZE, HIDDEN_SIZE, 1},         // 0.88M: less than a slice's worth
      {16, 13, HIDDEN_SIZE, HIDDEN_SIZE, 1},        // 1.92M: not yet two
      {16, 14, HIDDEN_SIZE, HIDDEN_SIZE, 2},        // 2.06M
      {16, 14, INTERMEDIATE_SIZE, HIDDEN_SIZE, 4},  // the wide product of the same rows
      {16, 512, HIDDEN_SIZE, HIDDEN_SIZE, 4},       // never above 4
      {6, 512, HIDDEN_SIZE, HIDDEN_SIZE, 3},        // nor above half of fewer than 8
      {3, 512, INTERMEDIATE_SIZE, HIDDEN_SIZE, 1},  // nor any on 3 processors
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.processors) + " processors, " + std::to_string(c.rows) + " × " +
                 std::to_string(c.in) + " × " + std::to_string(c.out));
    EXPECT_EQ(product_threads(c.processors, c.rows, c.in, c.out), c.threads);
    // Swapping inputs and outputs leaves the number of multiply-adds as it was, so the plan must
    // not change.
    EXPECT_EQ(product_threads(c.processors, c.rows, c.out, c.in), c.threads);
  }
  // The expected counts fit 2 × rows × rows × 384 multiply-adds at a million a worker: 51 rows
  // make 1.998M and stay with 1, 52 make 2.08M and get 2, 64 make 3.1M and get 3.
  struct Attention {
    unsigned processors;
    size_t rows;
    unsigned workers;
  } attention[] = {{16, 2, 1}, {16, 36, 1}, {16, 51, 1}, {16, 52, 2}, {16, 64, 3}, {16, 512, 4}, {6, 512, 3},
                   {1, 512, 1}};
  for (const Attention& a : attention) {
    SCOPED_TRACE(std::to_string(a.processors) + " processors, " + std::to_string(a.rows) + " rows");
    EXPECT_EQ(attention_workers(a.processors, a.rows), a.workers);
    // An encode starts its helpers by the processor count alone, so a plan by rows must not ask
    // for more than that.
    EXPECT_LE(attention_workers(a.processors, a.rows), attention_workers(a.processors));
  }
}

TEST(Encoder, MatchesTheReferenceWithEveryWorkerPlan) {
  const auto& model = *shared_synthetic_model();
  // At 33 ids attention stays on one worker while the products are already large enough to split;
  // at 128 both split as far as the processors allow.
  std::vector<std::vector<int32_t>> lists{random_ids(33, 1), random_ids(128, 2)};
  auto reference = run_reference(shared_synthetic_folder(), lists);
  ASSERT_TRUE(reference) << reference.error();
  for (unsigned processors : {1u, 6u, 16u}) {
    for (size_t i = 0; i < lists.size(); ++i) {
      SCOPED_TRACE("P = " + std::to_string(processors) + ", L = " + std::to_string(lists[i].size()));
      auto encoded = encode(model, lists[i], with_processors(processors));
      ASSERT_TRUE(encoded) << encoded.error();
      expect_close(*encoded, reference->vectors[i]);
    }
  }
}

TEST(Encoder, GivesTheSameBitsAcrossRunsAndConcurrentCallers) {
  const auto& model = *shared_synthetic_model();
  auto ids = random_ids(128, 3);
  auto first = encode(model, ids);
  ASSERT_TRUE(first);
  auto again = encode(model, ids);
  ASSERT_TRUE(again);
  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the same bits are what is asked for.
  EXPECT_EQ(std::memcmp(first->data(), again->data(), HIDDEN_SIZE * 4), 0);

  // Sized before the threads start: each caller writes its own element, and the vector does not
  // move meanwhile.
  std::vector<std::vector<float>> results(8);
  std::vector<std::thread> callers;
  callers.reserve(results.size());
  for (size_t t = 0; t < results.size(); ++t)
    callers.emplace_back([&, t] {
      // A failed encode becomes an empty vector, which the size check after the joins reports on
      // the main thread.
      for (int round = 0; round < 2; ++round) results[t] = encode(model, ids).value_or(std::vector<float>{});
    });
  for (auto& caller : callers) caller.join();
  for (const auto& result : results) {
    ASSERT_EQ(result.size(), HIDDEN_SIZE);
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the same bits are what is asked for.
    EXPECT_EQ(std::memcmp(first->data(), result.data(), HIDDEN_SIZE * 4), 0);
  }
}

TEST(Encoder, FailsWithATextWhenAnAttentionThreadCannotStart) {
  const auto& model = *shared_synthetic_model();
  Parallelism parallelism = with_processors(16);
  std::atomic<int> calls = 0;
  parallelism.start_thread = [&calls](std::function<void()> work) -> std::expected<std::thread, std::string> {
    // 16 processors ask for three helpers, so the last start fails while two threads are already
    // running. Those must be joined before encode returns its error, since destroying a joinable
    // std::thread ends the program.
    if (++calls == 3) return std::unexpected("Resource temporarily unavailable");
    return std::thread(std::move(work));
  };
  auto encoded = encode(model, random_ids(8, 4), parallelism);
  ASSERT_FALSE(encoded);
  EXPECT_EQ(encoded.error(), "cannot start an attention thread: Resource temporarily unavailable");
}

// Unlike in encode, a failed start is no error here. Eight processors allow four threads and 64
// rows are work enough for them, so the failing run does the three helper slices on the caller and
// must still match bit for bit.
TEST(Encoder, DoesAProductSliceOnTheCallerWhenItsThreadCannotStart) {
  const auto& layer = shared_synthetic_model()->layers[0].intermediate;
  std::vector<float> x(64 * HIDDEN_SIZE);
  std::mt19937 generator(5);
  std::uniform_real_distribution<float> value(-1, 1);
  for (float& v : x) v = value(generator);
  Parallelism failing = with_processors(8);
  failing.start_thread = [](const std::function<void()>&) -> std::expected<std::thread, std::string> {
    return std::unexpected("no threads");
  };
  auto threaded = linear(layer, x, 64, with_processors(8), Activation::gelu);
  auto alone = linear(layer, x, 64, failing, Activation::gelu);
  ASSERT_EQ(threaded.size(), 64 * INTERMEDIATE_SIZE);
  EXPECT_EQ(std::memcmp(threaded.data(), alone.data(), threaded.size() * 4), 0);
}

TEST(Encoder, ReadsAtMostTheFirst512Ids) {
  const auto& model = *shared_synthetic_model();
  // The first 512 of these 600 ids end on a drawn id and not on the closing "[SEP]", so the
  // equality shows a plain cut that puts no "[SEP]" back.
  auto ids = random_ids(600, 6);
  auto all = encode(model, ids);
  auto first = encode(model, std::span(ids).first(512));
  ASSERT_TRUE(all && first);
  EXPECT_EQ(*all, *first);
}

// Ids are signed, so both ends of the range are tried, and the message must show the id as it was
// given: -1, not a large unsigned number.
TEST(Encoder, RefusesAnIdOutsideTheTableAndAnEmptyList) {
  const auto& model = *shared_synthetic_model();
  std::vector<int32_t> ids{101, 30522, 102};
  EXPECT_EQ(encode(model, ids).error(), "token id 30522 is outside the vocabulary");
  ids[1] = -1;
  EXPECT_EQ(encode(model, ids).error(), "token id -1 is outside the vocabulary");
  EXPECT_FALSE(encode(model, std::vector<int32_t>{}));
}

// The inputs hold a row's twelve heads side by side, whereas the output holds one head's rows
// after another's. A worker's part is therefore one unbroken stretch of the full result: with 3
// heads each, worker 2 begins at head 6.
TEST(Encoder, SplitsHeadsOverWorkersWithoutChangingThem) {
  const size_t rows = 40;
  std::vector<float> q(rows * HIDDEN_SIZE), k(q.size()), v(q.size());
  std::mt19937 generator(8);
  std::uniform_real_distribution<float> value(-2, 2);
  for (auto* buffer : {&q, &k, &v})
    for (float& x : *buffer) x = value(generator);
  auto all = attend_heads(q, k, v, 0, 12, HEAD_SIZE, rows, kAttentionScale);
  ASSERT_EQ(all.size(), 12 * rows * HEAD_SIZE);
  for (unsigned worker = 0; worker < 4; ++worker) {
    auto part = attend_heads(q, k, v, worker, 3, HEAD_SIZE, rows, kAttentionScale);
    ASSERT_EQ(part.size(), 3 * rows * HEAD_SIZE);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), all.data() + size_t{worker} * 3 * rows * HEAD_SIZE)) << worker;
  }
  // Each output row is a weighted mean of the value rows: within their range.
  for (size_t d = 0; d < HEAD_SIZE; ++d) {
    // Starting values far outside the drawn range of -2 to 2, so the first value row replaces
    // both.
    float lo = 1e9f, hi = -1e9f;
    // Columns 0 to HEAD_SIZE - 1 of v belong to head 0, whose output is the first block of `all`;
    // the bounds are checked for that head.
    for (size_t j = 0; j < rows; ++j) lo = std::min(lo, v[j * HIDDEN_SIZE + d]), hi = std::max(hi, v[j * HIDDEN_SIZE + d]);
    for (size_t i = 0; i < rows; ++i) {
      // The slack is for rounding: the float weights of a row add up to 1 only approximately.
      EXPECT_GE(all[i * HEAD_SIZE + d], lo - 1e-5f);
      EXPECT_LE(all[i * HEAD_SIZE + d], hi + 1e-5f);
    }
  }
}

TEST(Encoder, NormalisesEachRowToTheLayerNormsScaleAndShift) {
  LayerNorm norm{std::vector<float>(HIDDEN_SIZE, 2.0f), std::vector<float>(HIDDEN_SIZE, 0.5f)};
  std::vector<float> rows(2 * HIDDEN_SIZE);
  // The second row is a hundred times larger, yet both must meet the same targets, since
  // normalising removes a row's own mean and spread.
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<float>(i % 7) * (i < HIDDEN_SIZE ? 1.0f : 100.0f);
  layer_norm(rows, norm);
  for (size_t r = 0; r < 2; ++r) {
    double sum = 0, squares = 0;
    for (size_t i = 0; i < HIDDEN_SIZE; ++i) {
      // Takes the shift of 0.5 and the scale of 2 back out, which should leave mean 0 and variance
      // 1.
      double y = (rows[r * HIDDEN_SIZE + i] - 0.5) / 2.0;
      sum += y, squares += y * y;
    }
    EXPECT_NEAR(sum / HIDDEN_SIZE, 0.0, 1e-5);
    EXPECT_NEAR(squares / HIDDEN_SIZE, 1.0, 1e-4);
  }
}

}  // namespace
}  // namespace mor::embed
