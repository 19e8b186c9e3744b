/*
 * Turns text into vectors of length 1: the text is cut into token ids, encoded on borrowed helper
 * threads and divided by its Euclidean length. Queries and passages take the same path, a query
 * after its prefix is put in front. Encodes that overlap share one counter, from which each
 * derives its part of the processors. The first failure ends a batch and is returned in place of
 * the vectors made so far.
 */
#include "embed/bert_embedder.h"

#include <algorithm>
#include <cmath>

#include "embed/bert.h"
#include "embed/model_files.h"
#include "embed/tokenizer.h"

namespace mor::embed {

// workers_ is built from the member parallelism_, not from the parameter, which has been moved
// from by then. This needs parallelism_ declared before workers_.
BertEmbedder::BertEmbedder(std::shared_ptr<const SentenceModel> model, Parallelism parallelism)
    : model_(std::move(model)), parallelism_(std::move(parallelism)), workers_(parallelism_) {}

std::string BertEmbedder::model_id() const {
  return std::string(MODEL_REPO) + "@" + std::string(MODEL_REVISION.substr(0, 7));
}

size_t BertEmbedder::dimension() const { return HIDDEN_SIZE; }

std::expected<std::vector<float>, std::string> BertEmbedder::embed_text(std::string_view text) const {
  auto ids = tokenize(*model_, text);
  // Counted while it runs: the encodes under way share the processors, each
  // product planning anew for its share as others start and end.
  struct UnderWay {
    std::atomic<unsigned>& count;
    explicit UnderWay(std::atomic<unsigned>& c) : count(c) { ++count; }
    ~UnderWay() { --count; }
    UnderWay(const UnderWay&) = delete;
    UnderWay& operator=(const UnderWay&) = delete;
  } under_way(under_way_);
  Parallelism share = parallelism_;
  // Read anew at each call: 16 processors with 3 encodes under way give 5. The outer max keeps the
  // share at 1 when encodes outnumber processors.
  share.processors = [this] { return std::max(1u, parallelism_.processors() / std::max(1u, under_way_.load())); };
  auto loan = workers_.borrow();
  auto vector = encode(*model_, ids, share, *loan);
  if (!vector) return vector;
  double squares = 0;
  for (float value : *vector) squares += double{value} * value;
  // The floor keeps an all-zero vector at zeros instead of dividing by zero.
  float length = std::max(static_cast<float>(std::sqrt(squares)), 1e-12f);
  for (float& value : *vector) value /= length;
  return vector;
}

std::expected<std::vector<std::vector<float>>, std::string> BertEmbedder::embed_passages(
    const std::vector<std::string>& texts) const {
  std::vector<std::vector<float>> vectors;
  vectors.reserve(texts.size());
  for (const auto& text : texts) {
    auto vector = embed_text(text);
    if (!vector) return std::unexpected(vector.error());
    vectors.push_back(std::move(*vector));
  }
  return vectors;
}

std::expected<std::vector<float>, std::string> BertEmbedder::embed_query_text(std::string_view text) const {
  std::string prefixed(QUERY_PREFIX);
  prefixed += text;
  return embed_text(prefixed);
}

std::shared_ptr<const Embedder> make_embedder(SentenceModel model) {
  return std::make_shared<const BertEmbedder>(std::make_shared<const SentenceModel>(std::move(model)));
}

}  // namespace mor::embed
