// The loaded model behind the program's Embedder interface. Passages are
// embedded as they are; a query gets QUERY_PREFIX in front. Encodes keep their
// helper threads between calls, and encodes under way at once plan each
// product for their share of the processors (the index embeds several notes
// side by side), which may change a vector's last bits, never more than the
// encoder's tolerance.
#pragma once

#include <atomic>
#include <memory>
#include <string_view>

#include "embed/embedder.h"
#include "embed/kept_workers.h"
#include "embed/parallelism.h"
#include "embed/sentence_model.h"

namespace mor::embed {

inline constexpr std::string_view QUERY_PREFIX = "Represent this sentence for searching relevant passages: ";
inline constexpr float MATCH_THRESHOLD = 0.58f;

class BertEmbedder : public Embedder {
 public:
  explicit BertEmbedder(std::shared_ptr<const SentenceModel> model, Parallelism parallelism = system_parallelism());

  // "BAAI/bge-small-en-v1.5@5c38ec7"
  std::string model_id() const override;
  size_t dimension() const override;
  std::expected<std::vector<std::vector<float>>, std::string> embed_passages(
      const std::vector<std::string>& texts) const override;
  std::expected<std::vector<float>, std::string> embed_query_text(std::string_view text) const override;
  float match_threshold() const override { return MATCH_THRESHOLD; }

  const SentenceModel& model() const { return *model_; }

 private:
  std::expected<std::vector<float>, std::string> embed_text(std::string_view text) const;

  std::shared_ptr<const SentenceModel> model_;
  Parallelism parallelism_;
  mutable KeptWorkers workers_;
  mutable std::atomic<unsigned> under_way_{0};
};

// The shared, read-only handle the vault's embedder slot holds.
std::shared_ptr<const Embedder> make_embedder(SentenceModel model);

}  // namespace mor::embed
