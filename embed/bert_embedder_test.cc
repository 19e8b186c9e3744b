/*
 * Checks the embedder on a synthetic model: the query prefix, unit length, order within a batch,
 * the cut of long passages, failures passed on, and the sharing of processors and helper threads.
 * Exact comparisons are used where two calls must do identical work, and tolerances only against
 * the separately computed reference. The last test replaces the thread starter to hold one encode
 * still while another runs.
 */
#include "embed/bert_embedder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <thread>
#include <mutex>

#include "embed/bert.h"
#include "embed/testing/reference_pass.h"
#include "embed/testing/synthetic_model.h"
#include "embed/tokenizer.h"

namespace mor::embed {
namespace {

using testing::shared_synthetic_model;

// Sums in double, so that the check's own rounding stays far below the 1e-6 it is compared with.
double length_of(const std::vector<float>& v) {
  double squares = 0;
  for (float x : v) squares += double{x} * x;
  return std::sqrt(squares);
}

// Repeats six words with single spaces and none in front: words(7) ends in "valley glaciers".
std::string words(size_t count) {
  std::string text;
  const char* cycle[] = {"glaciers", "flow", "slowly", "down", "the", "valley"};
  for (size_t i = 0; i < count; ++i) text.append(i ? " " : "").append(cycle[i % 6]);
  return text;
}

TEST(BertEmbedder, NamesThePinnedModel) {
  BertEmbedder embedder(shared_synthetic_model());
  EXPECT_EQ(embedder.model_id(), "BAAI/bge-small-en-v1.5@5c38ec7");
  EXPECT_EQ(embedder.dimension(), 384u);
  EXPECT_EQ(embedder.match_threshold(), 0.58f);
  // The 57 characters include the space after the colon, which separates the prefix from the
  // query.
  EXPECT_EQ(QUERY_PREFIX.size(), 57u);
}

TEST(BertEmbedder, EmbedsAQueryAsThePrefixedPassage) {
  BertEmbedder embedder(shared_synthetic_model());
  auto query = embedder.embed_query_text("quiet harbor lantern");
  auto passage = embedder.embed_passages({std::string(QUERY_PREFIX) + "quiet harbor lantern"});
  ASSERT_TRUE(query && passage);
  ASSERT_EQ(passage->size(), 1u);
  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the same bits are what is asked for.
  EXPECT_EQ(std::memcmp(query->data(), passage->front().data(), 384 * 4), 0);
  // Shows that the prefix does reach the vector; the equality above would also hold for an encoder
  // that ignored its input.
  auto bare = embedder.embed_passages({"quiet harbor lantern"});
  ASSERT_TRUE(bare);
  EXPECT_NE(bare->front(), *query);
}

TEST(BertEmbedder, GivesUnitVectorsInTheOrderOfTheTexts) {
  BertEmbedder embedder(shared_synthetic_model());
  // The empty text stands in the middle so that a skipped entry would shift the one after it. It
  // still gets a unit vector, because tokenize gives no empty list.
  std::vector<std::string> texts{"The orchard meadow.", "", "compass, stone and river!"};
  auto vectors = embedder.embed_passages(texts);
  ASSERT_TRUE(vectors);
  ASSERT_EQ(vectors->size(), 3u);
  for (size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ((*vectors)[i].size(), 384u);
    EXPECT_NEAR(length_of((*vectors)[i]), 1.0, 1e-6);
    auto alone = embedder.embed_passages({texts[i]});
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->front(), (*vectors)[i]);
  }
  EXPECT_NE((*vectors)[0], (*vectors)[2]);
  auto none = embedder.embed_passages({});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(BertEmbedder, MatchesTheNormalisedReference) {
  auto model = shared_synthetic_model();
  BertEmbedder embedder(model);
  std::string text = "Glaciers flow slowly down the valley, the river below.";
  auto vectors = embedder.embed_passages({text});
  ASSERT_TRUE(vectors);
  auto reference = testing::run_reference(testing::shared_synthetic_folder(), {tokenize(*model, text)});
  ASSERT_TRUE(reference) << reference.error();
  const auto& expected = reference->vectors[0];
  double norm = 0;
  // The reference is not of unit length, so it is divided by its own norm; dot is then the cosine
  // of the two vectors.
  for (double x : expected) norm += x * x;
  norm = std::sqrt(norm);
  double dot = 0;
  for (size_t i = 0; i < 384; ++i) {
    EXPECT_NEAR((*vectors)[0][i], expected[i] / norm, 1e-5) << i;
    dot += (*vectors)[0][i] * expected[i] / norm;
  }
  EXPECT_GE(dot, 0.9999);
}

TEST(BertEmbedder, EmbedsALongPassageFromItsFirst510Pieces) {
  BertEmbedder embedder(shared_synthetic_model());
  // With "[CLS]" and "[SEP]", 510 pieces fill the encoder's 512 ids, so the 190 further words must
  // change nothing.
  auto vectors = embedder.embed_passages({words(510), words(700)});
  ASSERT_TRUE(vectors);
  EXPECT_EQ((*vectors)[0], (*vectors)[1]);
}

TEST(BertEmbedder, PassesOnTheEncodersFailure) {
  Parallelism parallelism = system_parallelism();
  parallelism.start_thread = [](const std::function<void()>&) -> std::expected<std::thread, std::string> {
    return std::unexpected("no threads left");
  };
  BertEmbedder embedder(shared_synthetic_model(), parallelism);
  auto vectors = embedder.embed_passages({"stone"});
  ASSERT_FALSE(vectors);
  EXPECT_EQ(vectors.error(), "cannot start an attention thread: no threads left");
  EXPECT_FALSE(embedder.embed_query_text("stone"));
}

TEST(BertEmbedder, KeepsItsHelperThreadsBetweenCallsAndSharesTheProcessorsWithEncodesUnderWay) {
  // Four processors: an encode alone has one helper beside it; one of two under way has none.
  std::atomic<int> started = 0;
  std::mutex mutex;
  std::condition_variable changed;
  bool second_done = false;
  Parallelism parallelism = system_parallelism();
  parallelism.processors = [] { return 4u; };
  parallelism.start_thread = [&](std::function<void()> work) -> std::expected<std::thread, std::string> {
    if (++started == 1) {
      // The first encode waits here, under way, until a second has been and gone.
      std::unique_lock lock(mutex);
      // The predicate also covers a notify that comes before this wait. Only the first start
      // waits, so a second one would show as a wrong count and not as a hang.
      changed.wait(lock, [&] { return second_done; });
    }
    return std::thread(std::move(work));
  };
  BertEmbedder embedder(shared_synthetic_model(), parallelism);
  bool first_done = false;
  std::thread first([&] { first_done = embedder.embed_query_text("stone").has_value(); });
  while (started.load() == 0) std::this_thread::yield();
  // The first encode is counted and held inside start_thread, so this one plans for 4 / 2 = 2
  // processors.
  auto second = embedder.embed_passages({"stone"});
  {
    // Set under the mutex, so that the change cannot fall between the waiter's test and its sleep
    // and be missed.
    std::lock_guard lock(mutex);
    second_done = true;
  }
  changed.notify_all();
  first.join();
  ASSERT_TRUE(first_done);
  ASSERT_TRUE(second);
  EXPECT_EQ(started.load(), 1) << "the second encode planned for two processors: no helper";
  // Alone again, each call plans for four processors and wants one helper, which must be the one
  // already started.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(embedder.embed_query_text("stone"));
  EXPECT_EQ(started.load(), 1) << "later calls start no thread";
}

}  // namespace
}  // namespace mor::embed
