// Runs only where the real model files are in MOR_EMBED_MODEL_DIR.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "embed/bert_embedder.h"
#include "embed/load_model.h"
#include "embed/model_files.h"

namespace mor::embed {
namespace {

// Walks the length of `a`, so `b` must have at least as many floats; two empty vectors give 0.
float dot(const std::vector<float>& a, const std::vector<float>& b) {
  float sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
  return sum;
}

TEST(RealModel, ScoresAParaphraseAboveTheThresholdAndAnUnrelatedTextBelowIt) {
  const char* folder = getenv("MOR_EMBED_MODEL_DIR");
  // Without the files the test is skipped, not failed; an empty variable counts as unset.
  if (!folder || !*folder || !model_files_complete(folder)) GTEST_SKIP() << "no model files in MOR_EMBED_MODEL_DIR";
  auto model = load_model(folder);
  ASSERT_TRUE(model) << model.error();
  auto embedder = make_embedder(std::move(*model));
  auto query = embedder->embed_query_text("how do glaciers move");
  auto passages = embedder->embed_passages({"Glaciers flow slowly downhill under the pull of their own weight.",
                                            "The bakery on the corner sells fresh bread every morning."});
  // Stops here if either embedding failed, as the lines below dereference both.
  ASSERT_TRUE(query && passages);
  float paraphrase = dot(*query, (*passages)[0]);
  float unrelated = dot(*query, (*passages)[1]);
  EXPECT_GE(paraphrase, embedder->match_threshold());
  // Follows from the other two checks when both hold; when one of them fails, it still tells
  // whether the order is right.
  EXPECT_LT(unrelated, paraphrase);
  EXPECT_LT(unrelated, embedder->match_threshold());
}

}  // namespace
}  // namespace mor::embed
