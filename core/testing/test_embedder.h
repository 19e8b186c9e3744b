// A stand-in for the search model: a fixed unit vector made from the text's
// hash, so equal texts meet. It can be told to fail or to give a vector of the
// wrong length, and runs a hook on every query (to see what is locked then).
#pragma once

#include <functional>
#include <string>

#include "embed/embedder.h"

namespace mor::testing {

class TestEmbedder : public embed::Embedder {
 public:
  explicit TestEmbedder(size_t dimension = 8) : dimension_(dimension) {}

  std::string model_id() const override { return "test/embedder@0000000"; }
  size_t dimension() const override { return dimension_; }
  std::expected<std::vector<std::vector<float>>, std::string> embed_passages(
      const std::vector<std::string>& texts) const override;
  std::expected<std::vector<float>, std::string> embed_query_text(std::string_view text) const override;
  float match_threshold() const override { return 0.5f; }

  bool fail = false;
  size_t wrong_length = 0;  // when not 0, queries come back this long
  std::function<void(std::string_view)> on_query;

 private:
  std::vector<float> vector_of(std::string_view text) const;
  size_t dimension_;
};

}  // namespace mor::testing
